// An order outlives a crash: the journal written after every change brings back every page,
// code, caption, mark, thumbnail and counter, and the pictures themselves, after SIGKILL.
#include "test_support.h"

#include "forms.h"
#include "order_journal.h"
#include "run_folder.h"
#include "unit_thumb.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageWriter>
#include <QLabel>
#include <QProcess>
#include <QRandomGenerator>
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
} // namespace

class TestOrderRecovery : public QObject {
    Q_OBJECT
private slots:
    void killed_program_offers_its_order();
    void edits_come_back_after_kill();
    void declined_order_is_deleted();
    void restored_order_is_worked_on_while_it_fills_in();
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
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{"--crash-child", base.path(), expect.path()} + files);
    QVERIFY(child.waitForStarted());
    QVERIFY(child.waitForReadyRead(60000)); // "ready": operated, journal written
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());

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

int main(int argc, char* argv[])
{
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
