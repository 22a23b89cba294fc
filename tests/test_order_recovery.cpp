// An order outlives a crash: the journal written after every change brings back every page,
// code, caption, mark, thumbnail and counter, and the pictures themselves, after SIGKILL.
#include "test_support.h"

#include "controls.h"
#include "forms.h"
#include "kept_settings.h"
#include "order_journal.h"
#include "run_folder.h"
#include "unit_thumb.h"

#include <QApplication>
#include <QCheckBox>
#include <QSpinBox>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QDirIterator>
#include <QFile>
#include <QImageWriter>
#include <QLabel>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QToolButton>
#include <QtTest>

#include <csignal>

namespace {

QStringList make_photos(const QString& folder)
{
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        const QString path = folder + QStringLiteral("/photo%1.%2").arg(i + 1).arg(i == 1 ? "png" : "jpg");
        noisy_image(640 - 40 * i, 420 + 30 * i, i + 1).save(path, nullptr, 95);
        files << path;
    }
    return files;
}

// Waits (running events) until the journal under base lists count photos; its folder.
QString wait_for_journal(const QString& base, int count, QProcess* child)
{
    for (int tries = 0; tries < 600; ++tries) {
        QDirIterator it(base, {order_journal::file_name()}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const auto j = order_journal::read(QFileInfo(file).absolutePath());
            if (j && j->photos.size() == count)
                return QFileInfo(file).absolutePath();
        }
        if (child && child->state() == QProcess::NotRunning)
            return {};
        QTest::qWait(50);
    }
    return {};
}

struct PageState {
    QString caption;
    int tag;
    QImage picture;
};

// What the child does before it is killed: crop, turn, comment, undo, reorder nothing else.
void operate(const QString& expect_folder)
{
    form_main->set_current_page(0);
    form_main->maket_3_check->click();
    form_main->current_view()->select(QRect(20, 10, 400, 280));
    form_main->do_crop();
    form_main->bbb_rotate_lClick();
    form_main->set_current_page(1);
    form_main->maket_2_check->click();
    form_main->current_view()->select(QRect(0, 0, 300, 200));
    form_main->do_crop();
    form_main->current_view()->select(QRect(10, 10, 120, 80));
    form_main->do_crop(); // a second crop, then undone
    form_main->undo_last_edit();
    dialogs().input_query = [](const QString&, const QString&, QString& text) {
        text = QStringLiteral("Сочи 2016");
        return true;
    };
    form_main->bbb_set_commentClick();
    form_main->set_current_page(2);
    // Settings the operator chose: they come back with the order.
    form_main->if_comment->click();
    form_main->font_size_ed->setValue(61);
    form_main->color_font->set_color(QColor(10, 200, 30));
    form_main->if_italic->click();
    form_main->maket_2_check->click();
    form_main->h_or_v->setItemIndex(1);
    form_main->next_photo->click();
    {
        QFile settings(expect_folder + "/settings.json");
        settings.open(QIODevice::WriteOnly);
        settings.write(QJsonDocument(window_settings::to_json(form_main->window_settings())).toJson());
    }
    // What the parent must find again.
    QFile f(expect_folder + "/pages.txt");
    f.open(QIODevice::WriteOnly);
    QTextStream out(&f);
    for (int i = 0; i < form_main->page_count(); ++i) {
        PhotoPage* p = form_main->page(i);
        out << p->tag() << '\t' << p->caption() << '\n';
        p->view()->image().save(expect_folder + QStringLiteral("/page%1.png").arg(i));
    }
    out << form_main->current_index() << '\n';
}
// A child run of this test (see main) operates on files, says "ready" once its journal is
// written, and is then killed as a crash would end it.
void crash_child(const QString& base, const QString& expect, const QStringList& files)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList{"--crash-child", base, expect} + files);
    QVERIFY(child.waitForStarted());
    QVERIFY(child.waitForReadyRead(60000));
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());
}
} // namespace

class TestOrderRecovery : public QObject {
    Q_OBJECT
private slots:
    void killed_program_offers_its_order();
    void edits_come_back_after_kill();
    void declined_order_is_deleted();
    void restored_order_is_worked_on_while_it_fills_in();
    void damaged_journals_data();
    void damaged_journals();
    void second_program_leaves_a_restored_order();
    void settings_come_back_after_kill();
};

// The real program, started with files as from a file manager, killed once its journal lists them.
void TestOrderRecovery::killed_program_offers_its_order()
{
    QTemporaryDir data, photos;
    const QStringList files = make_photos(photos.path());
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_DATA_HOME", data.path());
    env.insert("XDG_CONFIG_HOME", data.path() + "/config"); // never the user's settings
    // Its own hand-over socket: a program of the user's must not take these files.
    env.insert("VESMARK_INSTANCE", QStringLiteral("vesmark-test-%1").arg(QCoreApplication::applicationPid()));
    program.setProcessEnvironment(env);
    program.start(QCoreApplication::applicationDirPath() + "/vesmark", files);
    QVERIFY(program.waitForStarted());
    const QString base = data.path() + "/Vesmark/runs";
    const QString folder = wait_for_journal(base, 3, &program);
    QVERIFY2(!folder.isEmpty(), "the program wrote no journal of its three photos");
    ::kill(pid_t(program.processId()), SIGKILL);
    QVERIFY(program.waitForFinished());

    run_folder::set_base(base);
    ScriptedDialogs scripted;
    scripted.confirm_answers = {true};
    create_forms();
    form_main->offer_unfinished_order();
    QCOMPARE(scripted.questions.size(), 1);
    QVERIFY(scripted.questions[0].contains(QStringLiteral("фотографий: 3")));
    QCOMPARE(form_main->page_count(), 3);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(form_main->page(i)->caption().startsWith(QFileInfo(files[i]).fileName() + " <"));
        QCOMPARE(form_main->page(i)->tag(), 0);
        QImage original(files[i]);
        QCOMPARE(form_main->page(i)->view()->image().size(), original.size());
    }
    QVERIFY(scripted.messages.isEmpty());
    destroy_forms(); // a normal end: nothing is left to offer
    QVERIFY(!QDir(folder).exists());
    QVERIFY(run_folder::abandoned(order_journal::file_name()).isEmpty());
}

// A child run of this test crops, turns, re-crops and undoes, comments, then is killed.
void TestOrderRecovery::edits_come_back_after_kill()
{
    QTemporaryDir base, photos, expect;
    const QStringList files = make_photos(photos.path());
    crash_child(base.path(), expect.path(), files);
    if (QTest::currentTestFailed())
        return;

    QFile f(expect.path() + "/pages.txt");
    QVERIFY(f.open(QIODevice::ReadOnly));
    QList<PageState> want;
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    for (int i = 0; i < 3; ++i) {
        const QStringList parts = lines[i].split('\t');
        want.append({parts[1], parts[0].toInt(), QImage(expect.path() + QStringLiteral("/page%1.png").arg(i))});
    }

    run_folder::set_base(base.path());
    ScriptedDialogs scripted;
    scripted.confirm_answers = {true};
    create_forms();
    form_main->offer_unfinished_order();
    QCOMPARE(form_main->page_count(), 3);
    QCOMPARE(form_main->current_index(), lines[3].toInt());
    for (int i = 0; i < 3; ++i) {
        PhotoPage* p = form_main->page(i);
        QCOMPARE(p->caption(), want[i].caption);
        QCOMPARE(p->tag(), want[i].tag);
        QCOMPARE(form_main->SPages->tabIcon(i).cacheKey() != 0, true);
        QCOMPARE(p->view()->image().convertToFormat(QImage::Format_RGB32),
                 want[i].picture.convertToFormat(QImage::Format_RGB32));
        QVERIFY(form_thumb->thumb_for(i));
    }
    QCOMPARE(want[0].tag, 3);
    QCOMPARE(want[1].tag, 2);
    QVERIFY(want[1].caption.contains(QStringLiteral("Сочи 2016")));
    QCOMPARE(form_main->processed_count(), 2);
    // The counters are those of two processed photos: one 200x140, one 150x100.
    QCOMPARE(form_main->paper_total->text(), QStringLiteral("2"));
    // Undo still works on a restored photo: the turn goes, then the crop and its code.
    form_main->set_current_page(0);
    form_main->undo_last_edit();
    form_main->undo_last_edit();
    QCOMPARE(form_main->page(0)->tag(), 0);
    QCOMPARE(form_main->page(0)->view()->image().size(), QSize(640, 420));
    destroy_forms();
}

void TestOrderRecovery::declined_order_is_deleted()
{
    QTemporaryDir base, photos;
    run_folder::set_base(base.path());
    const QString left = base.path() + "/20260101-000000-000-1";
    QVERIFY(QDir().mkpath(left));
    QVERIFY(QFile::copy(make_photos(photos.path())[0], left + "/0001.jpg"));
    QVERIFY(order_journal::write(left, OrderJournal{{JournalPhoto{"0001.jpg", "photo1.jpg <__.__.____>", 0, {}}}, 0}));

    ScriptedDialogs scripted;
    scripted.confirm_answers = {false};
    create_forms();
    form_main->offer_unfinished_order();
    QCOMPARE(scripted.questions.size(), 1);
    QCOMPARE(form_main->page_count(), 0);
    QVERIFY(!QDir(left).exists());
    // Asked once: the next start finds nothing.
    form_main->offer_unfinished_order();
    QCOMPARE(scripted.questions.size(), 1);
    destroy_forms();
}

// An order of sixty camera-size photos comes back: the first is shown and cropped at once while
// the rest fill in, and the journal written meanwhile keeps every photo.
void TestOrderRecovery::restored_order_is_worked_on_while_it_fills_in()
{
    QTemporaryDir base;
    run_folder::set_base(base.path());
    const QString left = base.path() + "/20260101-000000-000-2";
    QVERIFY(QDir().mkpath(left));
    QImageWriter writer(left + "/camera.jpg");
    QVERIFY(writer.write(noisy_image(4000, 3000, 5)));
    OrderJournal journal;
    for (int i = 0; i < 60; ++i) {
        const QString copy = QStringLiteral("%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        QVERIFY(QFile::copy(left + "/camera.jpg", left + "/" + copy));
        journal.photos << JournalPhoto{copy, QStringLiteral("photo%1.jpg <__.__.____>").arg(i), 0, {}};
    }
    journal.current = 0;
    QVERIFY(order_journal::write(left, journal));

    ScriptedDialogs scripted;
    scripted.confirm_answers = {true};
    create_forms();
    form_main->memory_probe = [] { return quint64(100) << 20; };
    form_main->show();
    form_main->offer_unfinished_order(false); // as at start: returns while the order fills in
    QTRY_VERIFY_WITH_TIMEOUT(form_main->page_count() >= 1, 20000);
    QVERIFY(form_main->loading());
    QCOMPARE(form_main->current_index(), 0);
    ImageView* v = form_main->current_view();
    v->select(QRect(0, 0, 2000, 1500));
    form_main->do_crop();
    QCOMPARE(form_main->page(0)->tag(), 1);
    form_main->flush_journal();
    const auto midway = order_journal::read(left);
    QVERIFY(midway);
    QCOMPARE(midway->photos.size(), 60); // the photos still coming in are kept
    QCOMPARE(midway->photos[0].tag, 1);
    form_main->wait_for_intake();
    QCOMPARE(form_main->page_count(), 60);
    QCOMPARE(form_main->page(0)->tag(), 1);
    QCOMPARE(form_main->current_index(), 0);
    QVERIFY(scripted.messages.isEmpty());
    destroy_forms();
}

namespace {
// An abandoned run folder under base/runs with two good copies, 0001.jpg and 0002.jpg.
struct LeftOrder {
    QString base, folder;
    QByteArray copy1, copy2;
};

LeftOrder left_order(const QString& root)
{
    LeftOrder o;
    o.base = root + "/runs";
    o.folder = o.base + "/20260101-000000-000-1";
    QDir().mkpath(o.folder);
    auto jpeg = [](int seed) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        noisy_image(320, 240, seed).save(&buffer, "JPEG", 90);
        return bytes;
    };
    o.copy1 = jpeg(1);
    o.copy2 = jpeg(2);
    for (const auto& [name, bytes] : {std::pair{"0001.jpg", o.copy1}, std::pair{"0002.jpg", o.copy2}}) {
        QFile f(o.folder + "/" + name);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    return o;
}

QByteArray entry(const char* copy, const char* caption, int tag = 0, const QByteArray& extra = {})
{
    return QByteArray(R"({"copy":")") + copy + R"(","caption":")" + caption + R"(","tag":)" + QByteArray::number(tag) +
           (extra.isEmpty() ? QByteArray() : "," + extra) + "}";
}

QByteArray journal_of(const QList<QByteArray>& entries)
{
    QByteArray list;
    for (const QByteArray& e : entries)
        list += (list.isEmpty() ? "" : ",") + e;
    return R"({"version":1,"current":0,"photos":[)" + list + "]}";
}

QByteArray file_bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

void TestOrderRecovery::damaged_journals_data()
{
    QTest::addColumn<QByteArray>("journal");
    QTest::addColumn<QString>("special"); // how the case is made beyond the journal's bytes
    QTest::addColumn<QStringList>("pages"); // captions restored
    QTest::addColumn<QStringList>("aside"); // copies kept aside in the named folder
    QTest::addColumn<QString>("message");   // a part of the one message; empty: none
    const QByteArray a = entry("0001.jpg", "a.jpg"), b = entry("0002.jpg", "b.jpg");
    const QByteArray both = journal_of({a, b});
    const QStringList ab{"a.jpg", "b.jpg"}, only_a{"a.jpg"}, none, copies{"0001.jpg", "0002.jpg"};
    QTest::newRow("good") << both << "" << ab << none << "";
    QTest::newRow("stale sheet and copy") << both << "strays" << ab << none << "";
    QTest::newRow("cut") << both.left(60) << "" << none << copies << "журнал заказа повреждён или обрезан";
    QTest::newRow("garbage") << QByteArray("\x89PNG\r\n\x1A\n garbage") << "" << none << copies
                             << "журнал заказа повреждён или обрезан";
    QTest::newRow("empty") << QByteArray() << "" << none << copies << "журнал заказа пуст";
    QTest::newRow("200 MB") << QByteArray() << "200 MB" << none << copies << "журнал заказа слишком велик (200 МБ)";
    QTest::newRow("a folder named order.json") << QByteArray() << "folder" << none << copies
                                               << "журнал заказа не читается";
    QTest::newRow("other version") << QByteArray(R"({"version":7,"photos":[]})") << "" << none << copies
                                   << "другой версией программы";
    QTest::newRow("path outside the folder") << journal_of({a, entry("../../../etc/passwd", "b.jpg")}) << ""
                                             << only_a << none << "b.jpg: недопустимое имя копии файла";
    QTest::newRow("negative crop") << journal_of({a, entry("0002.jpg", "b.jpg", 1, R"("edits":[{"crop":[-1,0,50,40]}])")})
                                   << "" << only_a << QStringList{"0002.jpg"} << "b.jpg: недопустимая правка";
    QTest::newRow("tag 99") << journal_of({a, entry("0002.jpg", "b.jpg", 99)}) << "" << only_a
                            << QStringList{"0002.jpg"} << "b.jpg: неизвестный формат печати";
    QTest::newRow("listed twice") << journal_of({a, entry("0001.jpg", "b.jpg")}) << "" << only_a << none
                                  << "b.jpg: копия файла указана в журнале дважды";
    QTest::newRow("copy missing") << journal_of({a, entry("0003.jpg", "b.jpg")}) << "" << only_a << none
                                  << "b.jpg: нет копии файла";
    QTest::newRow("copy of half size") << journal_of({a, entry("0002.jpg", "b.jpg", 0, R"("bytes":99999999)")}) << ""
                                       << only_a << QStringList{"0002.jpg"} << "b.jpg: копия файла повреждена";
    QTest::newRow("copy unreadable") << both << "damaged copy" << only_a << QStringList{"0002.jpg"}
                                     << "b.jpg: файл повреждён";
    QTest::newRow("entry not an object") << journal_of({a, "42"}) << "" << only_a << none
                                         << "фотография 2: запись журнала повреждена";
    QByteArray many;
    for (int i = 0; i < 10'001; ++i)
        many += (many.isEmpty() ? "" : ",") + entry("0001.jpg", "x.jpg");
    QTest::newRow("10001 photos") << R"({"version":1,"photos":[)" + many + "]}" << "" << none << copies
                                  << "больше, чем бывает в заказе";
}

// However its journal is damaged, an order left by a crash never deletes itself: what can come
// back comes back, the rest is named in one message and its copies are moved to a named folder.
void TestOrderRecovery::damaged_journals()
{
    QFETCH(QByteArray, journal);
    QFETCH(QString, special);
    QFETCH(QStringList, pages);
    QFETCH(QStringList, aside);
    QFETCH(QString, message);
    QTemporaryDir root;
    const LeftOrder left = left_order(root.path());
    const QString journal_path = left.folder + "/" + order_journal::file_name();
    if (special == "folder") {
        QVERIFY(QDir().mkpath(journal_path));
    } else {
        QFile f(journal_path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(journal);
        if (special == "200 MB")
            QVERIFY(f.resize(200LL << 20)); // sparse: no disk is used
    }
    if (special == "strays") {
        QFile(left.folder + "/sheet-0.raw").open(QIODevice::WriteOnly);
        QFile::copy(left.folder + "/0001.jpg", left.folder + "/photo-00007.jpg");
    }
    if (special == "damaged copy") {
        QFile f(left.folder + "/0002.jpg");
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.resize(f.size() / 2);
    }

    run_folder::set_base(left.base);
    ScriptedDialogs scripted;
    scripted.confirm_answers = {true};
    create_forms();
    QElapsedTimer clock;
    clock.start();
    form_main->offer_unfinished_order();
    QVERIFY2(clock.elapsed() < 20000, "restoring is bounded");
    QStringList restored;
    for (int i = 0; i < form_main->page_count(); ++i)
        restored << form_main->page(i)->caption();
    QCOMPARE(restored, pages);
    if (message.isEmpty()) {
        QCOMPARE(scripted.messages, QStringList{});
    } else {
        QCOMPARE(scripted.messages.size(), 1);
        QVERIFY2(scripted.messages[0].contains(message), qPrintable(scripted.messages[0]));
    }
    // The copies set aside are whole, in the folder the message names.
    const QString rescue = run_folder::rescue_base() + "/" + QFileInfo(left.folder).fileName();
    QStringList found = QDir(rescue).entryList(QDir::Files, QDir::Name);
    QCOMPARE(found, aside);
    if (!aside.isEmpty())
        QVERIFY(scripted.messages[0].contains(QDir::toNativeSeparators(rescue)));
    if (aside.contains("0001.jpg"))
        QCOMPARE(file_bytes(rescue + "/0001.jpg"), left.copy1);
    // The run folder holds the journal, the lock and the copies of the restored photos only.
    QStringList expected{order_journal::file_name(), "run.lock"};
    for (const QString& caption : pages)
        expected << (caption == "a.jpg" ? "0001.jpg" : "0002.jpg");
    form_main->flush_journal();
    QStringList in_folder = QDir(left.folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    expected.sort();
    in_folder.sort();
    QCOMPARE(in_folder, expected);
    // The journal now lists what came back, each with its copy's size.
    const auto now = order_journal::read(left.folder);
    QVERIFY(now);
    QCOMPARE(now->photos.size(), pages.size());
    for (const JournalPhoto& p : now->photos)
        QCOMPARE(p.bytes, QFileInfo(left.folder + "/" + p.copy).size());
    destroy_forms();
}

// Two programs start after a crash: the first restores the order; the second, answering "no"
// if it were asked, must not touch it, and the first composes from every copy.
void TestOrderRecovery::second_program_leaves_a_restored_order()
{
    QTemporaryDir root;
    const LeftOrder left = left_order(root.path());
    QVERIFY(order_journal::write(left.folder, OrderJournal{{JournalPhoto{"0001.jpg", "a.jpg", 0, {}},
                                                            JournalPhoto{"0002.jpg", "b.jpg", 0, {}}},
                                                           0}));
    run_folder::set_base(left.base);
    ScriptedDialogs scripted;
    scripted.confirm_answers = {true};
    create_forms();
    form_main->offer_unfinished_order();
    QCOMPARE(form_main->page_count(), 2);

    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(QCoreApplication::applicationFilePath(), {"--decline-child", left.base});
    QVERIFY(second.waitForStarted());
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(second.readAllStandardOutput()).trimmed(), QStringLiteral("asked 0"));

    QCOMPARE(file_bytes(left.folder + "/0001.jpg"), left.copy1);
    QCOMPARE(file_bytes(left.folder + "/0002.jpg"), left.copy2);
    for (int i = 0; i < 2; ++i) {
        form_main->set_current_page(i);
        QCOMPARE(form_main->current_view()->image().size(), QSize(320, 240));
    }
    QVERIFY(scripted.messages.isEmpty());
    destroy_forms();
}

// The settings chosen before a crash (stamp on, its face and colour, format, orientation, auto
// advance) are those of the restored order.
void TestOrderRecovery::settings_come_back_after_kill()
{
    QTemporaryDir base, photos, expect;
    const QStringList files = make_photos(photos.path());
    crash_child(base.path(), expect.path(), files);
    if (QTest::currentTestFailed())
        return;
    const WindowSettings chosen =
        window_settings::from_json(QJsonDocument::fromJson(file_bytes(expect.path() + "/settings.json")).object());
    QVERIFY(chosen.stamp_on);
    QCOMPARE(chosen.format, 2);

    run_folder::set_base(base.path());
    ScriptedDialogs scripted;
    scripted.confirm_answers = {true};
    create_forms();
    // As at start: the settings kept from earlier runs first, then the order brings back its own.
    QTemporaryDir config;
    KeptSettings kept;
    kept.window.format = 4;
    kept.window.stamp.cell_height = 30;
    kept.thumb_scale = ThumbScale::Large;
    {
        QSettings file(config.filePath("vesmark.conf"), QSettings::IniFormat);
        kept_settings::write(file, kept);
    }
    form_main->keep_settings(config.filePath("vesmark.conf"));
    QCOMPARE(form_main->window_settings(), kept.window);
    QVERIFY(!(form_main->window_settings() == chosen));
    form_main->offer_unfinished_order();
    QCOMPARE(form_main->page_count(), 3);
    const WindowSettings now = form_main->window_settings();
    QCOMPARE(now.stamp_on, true);
    QCOMPARE(now.stamp.cell_height, 61);
    QCOMPARE(now.stamp.font_color, QColor(10, 200, 30));
    QCOMPARE(now.stamp.italic, true);
    QCOMPARE(now.format, 2);
    QCOMPARE(now.auto_advance, true);
    QVERIFY(now == chosen);
    QCOMPARE(form_thumb->thumb_scale(), ThumbScale::Large); // the order carries no board
    destroy_forms();
}

int main(int argc, char* argv[])
{
    if (argc == 3 && QByteArray(argv[1]) == "--decline-child") {
        QApplication app(argc, argv);
        run_folder::set_base(QString::fromLocal8Bit(argv[2]));
        ScriptedDialogs scripted;
        scripted.confirm_answers = {false};
        create_forms();
        form_main->offer_unfinished_order();
        printf("asked %d\n", int(scripted.questions.size()));
        fflush(stdout);
        destroy_forms();
        return 0;
    }
    if (argc >= 4 && QByteArray(argv[1]) == "--crash-child") {
        QApplication app(argc, argv);
        run_folder::set_base(QString::fromLocal8Bit(argv[2]));
        const QString expect = QString::fromLocal8Bit(argv[3]);
        QStringList files;
        for (int i = 4; i < argc; ++i)
            files << QString::fromLocal8Bit(argv[i]);
        ScriptedDialogs scripted;
        create_forms();
        form_main->show();
        form_main->WMDropFiles(files);
        operate(expect);
        form_main->flush_journal(); // the journal is written after the last change
        printf("ready\n");
        fflush(stdout);
        return app.exec(); // killed here, never a normal end
    }
    QApplication app(argc, argv);
    TestOrderRecovery t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_order_recovery.moc"
