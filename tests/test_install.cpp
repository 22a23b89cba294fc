// The installed program: `cmake --install` into a staging folder, the desktop entry checked by
// desktop-file-validate, the templates found from the installed executable's folder, the Debian
// package and its dependencies; files named on the command line taken as one drop.
#include "forms.h"
#include "image_file.h"
#include "program_files.h"
#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Result of one child process: its exit code, or -1 when it crashed or did not finish in time, and
// its output.
struct Run {
    int code = -1;
    QString out;
};

// Waits up to timeout_ms, which is four minutes by default. On a timeout it returns the default
// Run, so code is -1 and out is empty. A crash also gives -1 but keeps the output.
Run run(const QString& program, const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
        int timeout_ms = 240000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    // With merged channels, a single readAll holds both stdout and stderr, so a failing QVERIFY2
    // also prints the tool's error text.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(timeout_ms))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

// Every file under root, as paths relative to it.
QStringList files_under(const QString& root)
{
    QStringList list;
    // Only files are listed, not folders, so an empty folder left by an install does not count as
    // an installed file.
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        list << QDir(root).relativeFilePath(it.next());
    // QDirIterator gives no fixed order. Sorting makes the list comparable for equality with
    // installed_files, which is kept in sorted order.
    list.sort();
    return list;
}

// key=value lines of a desktop entry (QSettings would take ';' for a comment).
QHash<QString, QString> desktop_keys(const QString& path)
{
    QHash<QString, QString> keys;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    // Lines without '=' drop out, and so do group headers such as [Desktop Entry]. When a key
    // appears twice, its last value wins. A value such as "Graphics;Photography;" is kept whole,
    // semicolons included.
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
        const qsizetype eq = line.indexOf('=');
        // Requiring eq > 0 also drops a line that begins with '=', since it has no key.
        if (eq > 0 && !line.startsWith('#'))
            keys.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return keys;
}

// Lists exactly what an install must produce, in the order files_under sorts them, because the
// test compares the two lists for equality. The detector file is added only when the build defines
// its path.
const QStringList installed_files = {
    QStringLiteral("usr/bin/vesmark"),
#ifdef VESMARK_FACES_INSTALLED
    QStringLiteral(VESMARK_FACES_INSTALLED), // the face detector, loaded on first use
#endif
    QStringLiteral("usr/share/applications/vesmark.desktop"),
    QStringLiteral("usr/share/icons/hicolor/scalable/apps/vesmark.svg"),
    QStringLiteral("usr/share/vesmark/templates/template_a4_v1.png"),
    QStringLiteral("usr/share/vesmark/templates/template_a4_v2.png"),
    QStringLiteral("usr/share/vesmark/templates/template_a4_v3.png"),
    QStringLiteral("usr/share/vesmark/templates/template_a4_v4.png"),
};

} // namespace

// The tests share dir_, one temporary folder removed together with the object. Each test works in
// its own subfolder of it.
class TestInstall : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    // Sets Russian as the default locale so that texts and dates match the Russian strings
    // expected below.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    void install_into_staging_folder()
    {
        const QString stage = dir_.filePath(QStringLiteral("stage"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // cmake --install puts DESTDIR in front of the /usr prefix, so files land under
        // stage/usr/... and the real system is left as it was.
        env.insert(QStringLiteral("DESTDIR"), stage);
        const Run r = run(QStringLiteral(VESMARK_CMAKE_COMMAND),
                          {QStringLiteral("--install"), QStringLiteral(VESMARK_BINARY_DIR), QStringLiteral("--prefix"),
                           QStringLiteral("/usr")},
                          env);
        QVERIFY2(r.code == 0, qPrintable(r.out));
        // The comparison is for equality, not inclusion, so an extra installed file fails the test
        // just as a missing one does.
        QCOMPARE(files_under(stage), installed_files);
        QVERIFY(QFileInfo(stage + QStringLiteral("/usr/bin/vesmark")).isExecutable());

        // The entry passes the desktop's own checker and says what the issue asks of it.
        const QString entry = stage + QStringLiteral("/usr/share/applications/vesmark.desktop");
        const Run check = run(QStringLiteral("desktop-file-validate"), {entry});
        // Both a zero exit code and empty output are required, so any text the validator prints
        // fails the test as well.
        QVERIFY2(check.code == 0 && check.out.trimmed().isEmpty(), qPrintable(check.out));
        const QHash<QString, QString> desktop = desktop_keys(entry);
        QCOMPARE(desktop.value(QStringLiteral("Exec")), QStringLiteral("vesmark %F"));
        QCOMPARE(desktop.value(QStringLiteral("Icon")), QStringLiteral("vesmark"));
        QCOMPARE(desktop.value(QStringLiteral("Categories")), QStringLiteral("Graphics;Photography;"));
        // Only one word of the Russian comment is checked, not the whole sentence.
        QVERIFY(desktop.value(QStringLiteral("Comment")).contains(QStringLiteral("фотографий")));
        const QString mime = desktop.value(QStringLiteral("MimeType"));
        // Each type is searched for as a substring, so the order inside MimeType does not matter.
        // The failing type's name becomes the failure message.
        for (const char* type : {"image/jpeg", "image/png", "image/heic", "image/heif", "image/avif", "image/webp", "image/tiff"})
            QVERIFY2(mime.contains(QLatin1String(type)), type);

        // The installed executable's folder has no templates beside it: the data folder has.
        const QString bin = stage + QStringLiteral("/usr/bin");
        // The result keeps the staging prefix, which shows that the lookup is relative to the
        // folder passed in and not to the /usr prefix.
        QCOMPARE(find_program_folder(bin), stage + QStringLiteral("/usr/share/vesmark"));
        // The build's own folder keeps its templates beside the programs.
        QCOMPARE(find_program_folder(QStringLiteral(VESMARK_BINARY_DIR)), QStringLiteral(VESMARK_BINARY_DIR));
        // Neither: the executable's folder, so the missing template is named there.
        QCOMPARE(find_program_folder(dir_.path()), dir_.path());
    }

    void debian_package()
    {
        // CPackConfig.cmake exists only when this build set up packaging. Without it the test is
        // skipped rather than failed.
        if (!QFile::exists(QStringLiteral(VESMARK_BINARY_DIR "/CPackConfig.cmake")))
            QSKIP("built inside another project: the package is that project's");
        const QString out = dir_.filePath(QStringLiteral("package"));
        // -B sends the package into the test's temporary folder, and --config points cpack at this
        // build's configuration.
        const Run r = run(QStringLiteral(VESMARK_CPACK_COMMAND),
                          {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), out, QStringLiteral("--config"),
                           QStringLiteral(VESMARK_BINARY_DIR "/CPackConfig.cmake")});
        QVERIFY2(r.code == 0, qPrintable(r.out));
        const QStringList debs = QDir(out).entryList({QStringLiteral("*.deb")}, QDir::Files);
        // Exactly one .deb must come out; a second package would fail the test here.
        QCOMPARE(debs.size(), 1);
        const QString deb = out + QLatin1Char('/') + debs.first();
        const Run contents = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb});
        QCOMPARE(contents.code, 0);
        // dpkg-deb -c lists paths starting with "./", so that prefix is added before searching. On
        // failure the missing file and the whole listing are printed.
        for (const QString& f : installed_files)
            QVERIFY2(contents.out.contains(QStringLiteral("./") + f), qPrintable(f + '\n' + contents.out));
        // -f with a field name prints only that control field, here the Depends line.
        const Run depends = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QStringLiteral("Depends")});
        QCOMPARE(depends.code, 0);
        // found by dpkg-shlibdeps from what the program links
        for (const char* lib : {"libqt6widgets6", "libqt6printsupport6", "libexiv2-27", "libheif1", "libmagick++-6.q16"})
            QVERIFY2(depends.out.contains(QLatin1String(lib)), qPrintable(QString::fromLatin1(lib) + ": " + depends.out));
        // Checked apart from the linked libraries in the loop above; it only has to appear
        // somewhere in Depends.
        QVERIFY(depends.out.contains(QStringLiteral("qt6-image-formats-plugins")));
#ifdef VESMARK_FACES_INSTALLED
        // the face cascades the detector reads at run time
        QVERIFY2(depends.out.contains(QStringLiteral("opencv-data")), qPrintable(depends.out));
#endif
    }

    // Each row resolves arguments against the base "/work/order". Relative names keep their given
    // order, ".." is collapsed, a file URL is percent-decoded, empty arguments are skipped and
    // duplicates are kept.
    void arguments_to_paths_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("none") << QStringList{} << QStringList{};
        QTest::newRow("relative, in order") << QStringList{"b.heic", "a.jpg"} << QStringList{"/work/order/b.heic", "/work/order/a.jpg"};
        QTest::newRow("absolute") << QStringList{"/photos/x.jpg"} << QStringList{"/photos/x.jpg"};
        // "/work/order/../y.png" collapses to "/work/y.png".
        QTest::newRow("up a folder") << QStringList{"../y.png"} << QStringList{"/work/y.png"};
        QTest::newRow("file url") << QStringList{"file:///photos/%D1%84%D0%BE%D1%82%D0%BE.jpg"} << QStringList{"/photos/фото.jpg"};
        // A name that starts with "--" is not taken as an option; it is resolved like any other
        // file name.
        QTest::newRow("option-like name is a file") << QStringList{"--help"} << QStringList{"/work/order/--help"};
        QTest::newRow("empty skipped") << QStringList{"", "c.jpg"} << QStringList{"/work/order/c.jpg"};
        // "./a.jpg" normalises to the same path as "a.jpg", and the duplicate is not removed.
        QTest::newRow("same file twice") << QStringList{"a.jpg", "./a.jpg"} << QStringList{"/work/order/a.jpg", "/work/order/a.jpg"};
    }
    void arguments_to_paths()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, paths);
        // The test does not create /work/order; the expected paths are built only from the text of
        // the base and the arguments.
        QCOMPARE(paths_from_arguments(arguments, QStringLiteral("/work/order")), paths);
    }

    // What the command line hands over is one drop: pages in that order, a name that is no
    // file gets the dropped file's message.
    void command_line_is_one_drop()
    {
        const QString folder = dir_.filePath(QStringLiteral("cli"));
        QVERIFY(QDir().mkpath(folder));
        ImageMeta meta;
        // b.jpg is written first and a.png second, but the page order checked below follows the
        // argument order, not the order of the names.
        QVERIFY(image_file::save(folder + QStringLiteral("/b.jpg"), flat_image(300, 200, Qt::red), meta));
        QVERIFY(image_file::save(folder + QStringLiteral("/a.png"), flat_image(200, 300, Qt::blue), meta));
        create_forms();
        ScriptedDialogs script;
        // A fixed 100 MB reading keeps the memory guard out of the way, whatever the process
        // really uses.
        form_main->memory_probe = [] { return quint64(100) << 20; };
        // missing.jpg resolves to a path inside folder that does not exist. Its message names only
        // the file, and the files on either side of it still load.
        form_main->WMDropFiles(paths_from_arguments({"b.jpg", "missing.jpg", "a.png"}, folder));
        QCOMPARE(script.messages,
                 QStringList{QStringLiteral("Не удалось загрузить файл (файл не найден): missing.jpg")});
        QCOMPARE(form_main->page_count(), 2);
        // Both photos were saved with an empty ImageMeta, so there is no shooting date and the
        // placeholder "__.__.____" is shown.
        QCOMPARE(form_main->page(0)->caption(), QStringLiteral("b.jpg <__.__.____>"));
        QCOMPARE(form_main->page(1)->caption(), QStringLiteral("a.png <__.__.____>"));
        // The windows and the taskbar show the application's icon.
        QVERIFY(!QGuiApplication::windowIcon().pixmap(64, 64).isNull());
        QVERIFY(!form_main->windowIcon().pixmap(64, 64).isNull());
        // Forms created in this test are destroyed here, so no window outlives it.
        destroy_forms();
    }
};

// Creates the application object, then runs the private slots in the order they are declared.
QTEST_MAIN(TestInstall)
#include "test_install.moc"
