// The order journal and the run folders: what survives a crash and what is found again.
#include "order_journal.h"
#include "run_folder.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>

// Registers WindowSettings with Qt's meta-type system, which QTest::addColumn<WindowSettings> and
// QFETCH in settings_fields need in order to carry the type through data rows.
Q_DECLARE_METATYPE(WindowSettings)

class TestJournal : public QObject {
    Q_OBJECT
private slots:
    void round_trip();
    void refuses_damaged_journal();
    void refuses_damaged_journal_data();
    void entries_judged_alone_data();
    void entries_judged_alone();
    void settings_fields_data();
    void settings_fields();
    void write_replaces_whole();
    void killed_run_is_abandoned();
    void normal_end_leaves_nothing();
};

// Builds a fresh journal that fills every field: the first photo has all three edit kinds, and the
// second has a caption with non-ASCII and markup-like characters plus a trailing numeric field.
// Tests call it again wherever they need an equal value to compare with.
static OrderJournal sample()
{
    OrderJournal j;
    j.photos.append({QStringLiteral("0001.jpg"), QStringLiteral("IMG_1.jpg <15.07.2016>"), 2,
                     {PhotoEdit{PhotoEdit::Kind::Turn, 1, {}}, PhotoEdit{PhotoEdit::Kind::Crop, 0, QRect(10, 20, 300, 210)},
                      PhotoEdit{PhotoEdit::Kind::Pad, 0, QRect(-12, 0, 324, 210)}},
                     true});
    // The second photo has no edits and a false flag, so defaults and non-defaults both pass
    // through writing and reading.
    j.photos.append({QStringLiteral("0002.png"), QStringLiteral("кот & «пёс».png <__.__.____>"), 0, {}, false, 123456});
    // current is 1, pointing at the second photo, so the index must survive the round trip rather
    // than reset to 0.
    j.current = 1;
    WindowSettings settings;
    settings.stamp_on = true;
    settings.stamp.cell_height = 55;
    settings.stamp.font_color = QColor(12, 34, 56);
    settings.stamp.underline = true;
    settings.format = 3;
    settings.orientation = 1;
    settings.auto_advance = true;
    j.settings = settings;
    return j;
}

// Writes the sample into a folder and reads it back; the two must compare equal field by field
// through OrderJournal's equality.
void TestJournal::round_trip()
{
    // The temporary folder and everything written into it are deleted when dir goes out of scope.
    QTemporaryDir dir;
    QVERIFY(order_journal::write(dir.path(), sample()));
    const auto back = order_journal::read(dir.path());
    QVERIFY(back.has_value());
    QCOMPARE(*back, sample());
}

// Each row is a whole document that from_json must refuse outright. parse, in
// entries_judged_alone, keeps the good entries instead.
void TestJournal::refuses_damaged_journal_data()
{
    QTest::addColumn<QByteArray>("json");
    // The first 40 bytes of a valid journal, so the JSON stops mid-document.
    QTest::newRow("cut") << order_journal::to_json(sample()).left(40);
    QTest::newRow("not json") << QByteArray("\x89PNG\r\n", 6);
    // Well-formed JSON, refused only because its version is not 1.
    QTest::newRow("other version") << QByteArray(R"({"version":2,"photos":[]})");
    // Copy names must stay inside the journal's folder; a relative climb out of it and an absolute
    // path are both refused.
    QTest::newRow("copy outside the folder")
        << QByteArray(R"({"version":1,"photos":[{"copy":"../../etc/passwd","caption":"a","tag":0,"edits":[]}]})");
    QTest::newRow("absolute copy")
        << QByteArray(R"({"version":1,"photos":[{"copy":"/etc/passwd","caption":"a","tag":0,"edits":[]}]})");
    // Each of these rows breaks one value range: the print format code, the number of quarter
    // turns, and a crop with zero width.
    QTest::newRow("format code 7")
        << QByteArray(R"({"version":1,"photos":[{"copy":"1.jpg","caption":"a","tag":7,"edits":[]}]})");
    QTest::newRow("turn of 5 quarters")
        << QByteArray(R"({"version":1,"photos":[{"copy":"1.jpg","caption":"a","tag":0,"edits":[{"turn":5}]}]})");
    QTest::newRow("empty crop")
        << QByteArray(R"({"version":1,"photos":[{"copy":"1.jpg","caption":"a","tag":1,"edits":[{"crop":[0,0,0,5]}]}]})");
    QTest::newRow("unknown edit")
        << QByteArray(R"({"version":1,"photos":[{"copy":"1.jpg","caption":"a","tag":1,"edits":[{"blur":3}]}]})");
}

// Each row lists which copies survive, which are set aside, and the reason text reported first. A
// whole-document failure appears as an unreadable reason with nothing kept.
void TestJournal::entries_judged_alone_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("kept");     // copies of the entries that stay
    QTest::addColumn<QStringList>("rejected"); // copy names kept aside ("" for none)
    QTest::addColumn<QString>("reason");       // of the first rejected entry, or why unreadable
    // A valid entry that every row built with journal() puts first, so it is kept whenever the
    // document as a whole is readable.
    const QByteArray good = R"({"copy":"1.jpg","caption":"a","tag":1,"edits":[]})";
    // Wraps the good entry and the given second entry into a version 1 journal whose current index
    // is 1, the second entry.
    auto journal = [&](const QByteArray& second) {
        return QByteArray(R"({"version":1,"current":1,"photos":[)") + good + "," + second + "]}";
    };
    QTest::newRow("all good") << journal(R"({"copy":"2.jpg","caption":"b","tag":0})") << QStringList{"1.jpg", "2.jpg"}
                              << QStringList{} << QString();
    // For unsafe names the set-aside name is the empty string, so no file outside the folder, and
    // not the journal file itself, is named for moving aside.
    QTest::newRow("path outside") << journal(R"({"copy":"../../etc/passwd","caption":"b","tag":0})")
                                  << QStringList{"1.jpg"} << QStringList{""} << "недопустимое имя копии файла";
    QTest::newRow("the journal itself") << journal(R"({"copy":"order.json","caption":"b","tag":0})")
                                        << QStringList{"1.jpg"} << QStringList{""} << "недопустимое имя копии файла";
    // A bad edit rejects only its own entry, and that entry's copy, 2.jpg, is named among those
    // set aside.
    QTest::newRow("negative crop") << journal(R"({"copy":"2.jpg","caption":"b","tag":1,"edits":[{"crop":[-5,0,10,10]}]})")
                                   << QStringList{"1.jpg"} << QStringList{"2.jpg"}
                                   << "недопустимая правка (поворот, кадрирование или поля)";
    const QString bad_edit = QStringLiteral("недопустимая правка (поворот, кадрирование или поля)");
    // [-5,0,0,10] has zero width, so it is empty even though a pad may start at a negative x.
    QTest::newRow("empty pad") << journal(R"({"copy":"2.jpg","caption":"b","tag":1,"edits":[{"pad":[-5,0,0,10]}]})")
                               << QStringList{"1.jpg"} << QStringList{"2.jpg"} << bad_edit;
    // -9000000000 does not fit in a 32-bit int, so the entry is refused rather than wrapped into a
    // valid-looking rectangle.
    QTest::newRow("pad beyond any picture")
        << journal(R"({"copy":"2.jpg","caption":"b","tag":1,"edits":[{"pad":[-9000000000,0,10,10]}]})")
        << QStringList{"1.jpg"} << QStringList{"2.jpg"} << bad_edit;
    QTest::newRow("pad of fractions") << journal(R"({"copy":"2.jpg","caption":"b","tag":1,"edits":[{"pad":[0.5,0,10,10]}]})")
                                      << QStringList{"1.jpg"} << QStringList{"2.jpg"} << bad_edit;
    QTest::newRow("pad of three numbers") << journal(R"({"copy":"2.jpg","caption":"b","tag":1,"edits":[{"pad":[0,10,10]}]})")
                                          << QStringList{"1.jpg"} << QStringList{"2.jpg"} << bad_edit;
    QTest::newRow("tag 99") << journal(R"({"copy":"2.jpg","caption":"b","tag":99})") << QStringList{"1.jpg"}
                            << QStringList{"2.jpg"} << "неизвестный формат печати";
    // The good entry appears twice. The second copy is rejected with an empty name, so the file
    // the first entry still uses is not set aside.
    QTest::newRow("listed twice") << journal(good) << QStringList{"1.jpg"} << QStringList{""}
                                  << "копия файла указана в журнале дважды";
    // A bare number where an entry object should be: the entry is refused as damaged and no name
    // is given.
    QTest::newRow("not an entry") << journal("17") << QStringList{"1.jpg"} << QStringList{""}
                                  << "запись журнала повреждена";
    QTest::newRow("edits not a list") << journal(R"({"copy":"2.jpg","caption":"b","tag":0,"edits":5})")
                                      << QStringList{"1.jpg"} << QStringList{"2.jpg"}
                                      << "недопустимая правка (поворот, кадрирование или поля)";
    // The rows from here fail as whole documents: nothing is kept, and nothing is set aside.
    QTest::newRow("empty") << QByteArray() << QStringList{} << QStringList{} << "журнал заказа пуст";
    QTest::newRow("cut") << journal(good).left(50) << QStringList{} << QStringList{}
                         << "журнал заказа повреждён или обрезан";
    QTest::newRow("version 2") << QByteArray(R"({"version":2,"photos":[]})") << QStringList{} << QStringList{}
                               << "журнал заказа записан другой версией программы";
    // Builds max_photos + 1 entries named 0.jpg, 1.jpg and so on. The expected text, with 10001
    // and 10000, assumes max_photos is 10000.
    QByteArray many = R"({"version":1,"photos":[)";
    for (int i = 0; i <= order_journal::max_photos; ++i)
        many += (i ? "," : "") + QByteArray(R"({"copy":")") + QByteArray::number(i) + R"(.jpg","caption":"x","tag":0})";
    many += "]}";
    QTest::newRow("10001 photos") << many << QStringList{} << QStringList{}
                                  << "в журнале заказа 10001 фотографий, больше, чем бывает в заказе (10000)";
}

// A bad entry is left out with its reason and its copy named; the other entries stay.
void TestJournal::entries_judged_alone()
{
    // Parses the row's text and gathers the copy names of the kept and the rejected entries in
    // their document order.
    QFETCH(QByteArray, json);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, rejected);
    QFETCH(QString, reason);
    const JournalReading r = order_journal::parse(json);
    QStringList copies, aside;
    for (const JournalPhoto& p : r.journal.photos)
        copies << p.copy;
    for (const JournalRejected& x : r.rejected)
        aside << x.copy;
    QCOMPARE(copies, kept);
    QCOMPARE(aside, rejected);
    // The reason compared is the unreadable text if there is one, otherwise the first rejection's
    // reason, otherwise the empty string.
    QCOMPARE(r.unreadable.isEmpty() ? (r.rejected.isEmpty() ? QString() : r.rejected[0].reason) : r.unreadable, reason);
    // current was 1. With both entries kept it stays 1; with only the first kept it must fall to
    // 0, the one valid index.
    if (!kept.isEmpty())
        QCOMPARE(r.journal.current, kept.size() == 2 ? 1 : 0);
}

void TestJournal::settings_fields_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<WindowSettings>("want");
    // A default-constructed WindowSettings is what every missing or refused field must come back
    // as.
    WindowSettings defaults;
    WindowSettings stamped = defaults;
    stamped.stamp_on = true;
    // "#abcdef" in the JSON must read back as this colour.
    stamped.stamp.border_color = QColor(0xAB, 0xCD, 0xEF);
    stamped.format = 4;
    QTest::newRow("nothing") << QByteArray("{}") << defaults;
    QTest::newRow("some") << QByteArray(R"({"stamp_on":true,"border_color":"#abcdef","format":4})") << stamped;
    // Every value here lies outside its accepted range, so all of them keep their defaults.
    QTest::newRow("out of range") << QByteArray(R"({"format":9,"orientation":-1,"mm_x":1e9,"cell_height":0})")
                                  << defaults;
    // Right names with wrong JSON types, a fraction, and a colour given as a name: none of them is
    // taken.
    QTest::newRow("wrong types") << QByteArray(R"({"stamp_on":"yes","format":"3","mm_x":2.5,"font_color":"red"})")
                                 << defaults;
}

// Settings fields that are missing or damaged keep their defaults, the others come back.
void TestJournal::settings_fields()
{
    QFETCH(QByteArray, json);
    QFETCH(WindowSettings, want);
    // Reads the row's raw JSON first, then checks that to_json followed by from_json returns want
    // unchanged.
    QCOMPARE(window_settings::from_json(QJsonDocument::fromJson(json).object()), want);
    QCOMPARE(window_settings::from_json(window_settings::to_json(want)), want);
}

// from_json gives an empty optional for every row of refuses_damaged_journal_data.
void TestJournal::refuses_damaged_journal()
{
    QFETCH(QByteArray, json);
    QVERIFY(!order_journal::from_json(json).has_value());
}

// Writes a journal 300 photos longer first, then the short sample over it. Reading must give
// exactly the sample, so no tail of the longer file may remain.
void TestJournal::write_replaces_whole()
{
    QTemporaryDir dir;
    OrderJournal big = sample();
    for (int i = 0; i < 300; ++i)
        big.photos.append(sample().photos.first());
    QVERIFY(order_journal::write(dir.path(), big));
    QVERIFY(order_journal::write(dir.path(), sample()));
    QCOMPARE(*order_journal::read(dir.path()), sample());
    // No temporary file is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{order_journal::file_name()});
}

// A child run (this program started again) takes a run folder, writes its journal and is then
// killed without any chance to tidy up.
void TestJournal::killed_run_is_abandoned()
{
    QTemporaryDir base;
    // Run folders for this test are created under the temporary base.
    run_folder::set_base(base.path());
    QProcess killed, alive;
    for (QProcess* child : {&killed, &alive}) {
        // Starts this same test binary with --hold-run, which main handles by holding a run folder
        // until killed.
        child->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-run"), base.path()});
        QVERIFY(child->waitForStarted());
        // Waits up to 10 s for the child's first line; main prints it only after the journal is
        // written.
        QVERIFY(child->waitForReadyRead(10000)); // prints its folder once the journal is written
    }
    const QString killed_folder = QString::fromUtf8(killed.readLine()).trimmed();
    const QString alive_folder = QString::fromUtf8(alive.readLine()).trimmed();
    ::kill(pid_t(killed.processId()), SIGKILL);
    QVERIFY(killed.waitForFinished());
    // A leftover folder with nothing to restore is cleared away.
    QVERIFY(QDir().mkpath(base.path() + "/20000101-000000-000-1"));

    // Only the killed child's folder is found: the empty folder is removed rather than returned,
    // and the live child's folder is skipped.
    const QStringList found = run_folder::abandoned(order_journal::file_name());
    QCOMPARE(found, QStringList{killed_folder});
    QVERIFY(!QDir(base.path() + "/20000101-000000-000-1").exists());
    QVERIFY(QDir(alive_folder).exists());
    // A folder another program holds is never taken, nor removed with this run's.
    QVERIFY(!run_folder::adopt(alive_folder));

    // Adopted, the folder is this run's own: a second look finds nothing left over.
    QVERIFY(run_folder::adopt(killed_folder));
    // After adoption, path() returns the adopted folder, and its journal still holds the sample's
    // photos.
    QCOMPARE(run_folder::path(), killed_folder);
    QCOMPARE(order_journal::read(killed_folder)->photos.size(), sample().photos.size());
    QVERIFY(run_folder::abandoned(order_journal::file_name()).isEmpty());
    // The live child is stopped before remove(), which deletes only this run's folder, now the
    // adopted one.
    alive.kill();
    alive.waitForFinished();
    run_folder::remove();
    QVERIFY(!QDir(killed_folder).exists());
}

void TestJournal::normal_end_leaves_nothing()
{
    QTemporaryDir base;
    run_folder::set_base(base.path());
    // path() gives this run's folder under the base set just above.
    const QString folder = run_folder::path();
    QVERIFY(!folder.isEmpty());
    QVERIFY(folder.startsWith(base.path()));
    // Neither group nor others may read the folder.
    QCOMPARE(QFile::permissions(folder) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions{});
    QVERIFY(order_journal::write(folder, sample()));
    run_folder::remove();
    QVERIFY(!QDir(folder).exists());
    QVERIFY(run_folder::abandoned(order_journal::file_name()).isEmpty());
}

// With "--hold-run <base>" the binary acts as a run that holds a folder; otherwise it runs the
// tests.
int main(int argc, char* argv[])
{
    if (argc == 3 && QByteArray(argv[1]) == "--hold-run") {
        QCoreApplication app(argc, argv);
        run_folder::set_base(QString::fromLocal8Bit(argv[2]));
        const QString folder = run_folder::path();
        // The journal is written before the folder is printed, so the parent sees a line only once
        // the journal is on disk.
        order_journal::write(folder, sample());
        printf("%s\n", qPrintable(folder));
        // stdout going to a pipe is buffered; without the flush the parent's waitForReadyRead
        // would time out.
        fflush(stdout);
        // Keeps the process, and so its hold on the folder, alive until the parent kills it.
        QThread::sleep(60);
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestJournal t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_journal.moc"
