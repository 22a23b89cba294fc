// File dialog filter lists, default extension, series file names, and the save dialog's default.
#include "dialogs.h"
#include "file_filters.h"

#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// Each private slot runs as one test; a slot ending in _data fills a table, and QtTest runs the
// slot of the same name once per row, reading the row's columns with QFETCH.
class TestFileFilters : public QObject {
    Q_OBJECT
private slots:
    void save_list_data();
    void save_list();
    void open_list();
    void qt_filter_strings();
    void filter_index_data();
    void filter_index();
    void default_extension_data();
    void default_extension();
    void split_data();
    void split();
    void series_data();
    void series();
    void save_dialog_appends_selected_extension();
    void show_modal_returns_when_hidden();
};

void TestFileFilters::save_list_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("pattern");
    // Row order is the order of save_filters(), so a row's position is its index there. Both BMP
    // entries share "*.bmp", so row names carry the index as well as the pattern to stay unique.
    const char* rows[][2] = {
        {"JPEG Bitmap (JPG)", "*.jpg"},
        {"CompuServe Bitmap (GIF)", "*.gif"},
        {"TIFF Bitmap (TIF)", "*.tif"},
        {"PaintBrush (PCX)", "*.pcx"},
        {"Portable Network Graphics (PNG)", "*.png"},
        {"Windows Bitmap (BMP)", "*.bmp"},
        {"OS/2 Bitmap (BMP)", "*.bmp"},
        {"Targa Bitmap (TGA)", "*.tga"},
        {"Portable PixMap (PXM)", "*.pxm"},
        {"Portable PixMap (PPM)", "*.ppm"},
        {"Portable GreyMap (PGM)", "*.pgm"},
        {"Portable Bitmap (PBM)", "*.pbm"},
        {"JPEG2000 (JP2)", "*.jp2"},
        {"JPEG2000 Code Stream (J2K)", "*.j2k"},
        {"Multipage PCX (DCX)", "*.dcx"},
        {"PDF", "*.pdf"},
    };
    int i = 0;
    for (const auto& r : rows) {
        QTest::addRow("%d %s", i, r[1]) << i << QString::fromUtf8(r[0]) << QString::fromUtf8(r[1]);
        ++i;
    }
}

void TestFileFilters::save_list()
{
    QFETCH(int, index);
    QFETCH(QString, description);
    QFETCH(QString, pattern);
    // The length is checked in every row, so an entry added or removed shows up as a wrong count
    // rather than only as shifted descriptions.
    QCOMPARE(save_filters().size(), 16);
    QCOMPARE(save_filters().at(index).description, description);
    // Every save entry has exactly one pattern.
    QCOMPARE(save_filters().at(index).patterns, QStringList{pattern});
}

void TestFileFilters::open_list()
{
    const QVector<FileFilter>& list = open_filters();
    // Layout: 0 is the union of all formats, 1 is "all files", and 2 to 27 are one entry per
    // format.
    QCOMPARE(list.size(), 28);
    QCOMPARE(list[0].description, QStringLiteral("Основные графические форматы"));
    QCOMPARE(list[1].description, QStringLiteral("Все файлы (*.*)"));
    QCOMPARE(list[1].patterns, QStringList{"*.*"});
    QCOMPARE(list[2].description, QStringLiteral("JPEG Bitmap (*.jpg;*.jpeg;*.jpe;*.jif)"));
    QCOMPARE(list[2].patterns, (QStringList{"*.jpg", "*.jpeg", "*.jpe", "*.jif"}));
    QCOMPARE(list[14].description, QStringLiteral("Portable Pixmap, GrayMap, BitMap (*.pxm;*.ppm;*.pgm;*.pbm)"));
    // The Camera RAW entry sits at 19 and lists 13 extensions.
    QCOMPARE(list[19].patterns.size(), 13); // Camera RAW
    QCOMPARE(list[25].description, QStringLiteral("Видео для Windows (*.avi)"));
    QCOMPARE(list[27].description, QStringLiteral("Windows Media Video (*.wmv)"));
    QCOMPARE(list[27].patterns, QStringList{"*.wmv"});

    // The first entry is the union of every format entry's patterns, each once.
    QStringList expected;
    // Starting at 2 skips the union itself and the "*.*" entry, so "*.*" never enters the expected
    // list. Patterns keep their first-seen order and repeats are dropped.
    for (int i = 2; i < list.size(); ++i)
        for (const QString& p : list[i].patterns)
            if (!expected.contains(p))
                expected.append(p);
    QCOMPARE(list[0].patterns, expected);
    QVERIFY(list[0].patterns.contains("*.dcx"));
    QVERIFY(list[0].patterns.contains("*.sr2"));
    QVERIFY(!list[0].patterns.contains("*.*"));
    QCOMPARE(list[0].patterns.count("*.bmp"), 1);
}

void TestFileFilters::qt_filter_strings()
{
    // Each entry becomes "description (patterns separated by spaces)". Save entry 0 gives "JPEG
    // Bitmap (JPG)" plus "(*.jpg)". An open description that already ends in a pattern list gets
    // spaces instead of semicolons, so "JPEG Bitmap (*.jpg;*.jpeg;...)" becomes "JPEG Bitmap
    // (*.jpg *.jpeg ...)", and "Все файлы (*.*)" stays as it is.
    const QStringList save = qt_name_filters(save_filters());
    QCOMPARE(save.size(), 16);
    QCOMPARE(save[0], QStringLiteral("JPEG Bitmap (JPG) (*.jpg)"));
    QCOMPARE(save[14], QStringLiteral("Multipage PCX (DCX) (*.dcx)"));
    QCOMPARE(save[15], QStringLiteral("PDF (*.pdf)"));
    const QStringList open = qt_name_filters(open_filters());
    QCOMPARE(open.size(), 28);
    QVERIFY(open[0].startsWith(QStringLiteral("Основные графические форматы (*.jpg *.jpeg *.jpe *.jif *.tif")));
    QCOMPARE(open[1], QStringLiteral("Все файлы (*.*)"));
    QCOMPARE(open[2], QStringLiteral("JPEG Bitmap (*.jpg *.jpeg *.jpe *.jif)"));
    QCOMPARE(open[26], QStringLiteral("MPEG (*.mpeg *.mpg)"));
}

void TestFileFilters::filter_index_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    // The extension is matched case-insensitively against the save patterns, and the first
    // matching entry wins: ".bmp" gives 5, not 6. A missing, empty or unknown extension falls back
    // to 0, the JPEG entry. So does ".tiff", because only "*.tif" is listed.
    QTest::newRow("jpg") << "/out/order.jpg" << 0;
    QTest::newRow("upper case") << "/out/ORDER.JPG" << 0;
    QTest::newRow("gif") << "/out/a.gif" << 1;
    QTest::newRow("tif") << "/out/a.tif" << 2;
    QTest::newRow("tiff has no entry") << "/out/a.tiff" << 0;
    QTest::newRow("png") << "/out/a.png" << 4;
    QTest::newRow("bmp: first of two") << "/out/a.bmp" << 5;
    QTest::newRow("tga") << "/out/a.tga" << 7;
    QTest::newRow("pxm") << "/out/a.pxm" << 8;
    QTest::newRow("pgm") << "/out/a.pgm" << 10;
    QTest::newRow("pbm") << "/out/a.pbm" << 11;
    QTest::newRow("j2k") << "/out/a.j2k" << 13;
    QTest::newRow("dcx") << "/out/a.dcx" << 14;
    QTest::newRow("no extension") << "/out/order" << 0;
    // A dot in the folder part is not an extension.
    QTest::newRow("dot only in folder") << "/out.png/order" << 0;
    QTest::newRow("unknown") << "/out/a.xyz" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestFileFilters::filter_index()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    QCOMPARE(save_filter_index_for(name), index);
}

void TestFileFilters::default_extension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("result");
    // The selected entry's extension is appended only when the file name has none. Index 16 is
    // past the last of the 16 entries, and -1 is before the first; both leave the name unchanged.
    // An empty name stays empty.
    QTest::newRow("first entry") << "/out/list" << 0 << "/out/list.jpg";
    QTest::newRow("png entry") << "/out/list" << 4 << "/out/list.png";
    QTest::newRow("os2 bmp") << "/out/list" << 6 << "/out/list.bmp";
    QTest::newRow("dcx entry") << "/out/list" << 14 << "/out/list.dcx";
    QTest::newRow("has extension") << "/out/list.png" << 0 << "/out/list.png";
    // An existing extension is kept even when it belongs to a different entry than the one
    // selected.
    QTest::newRow("other extension kept") << "/out/list.tiff" << 4 << "/out/list.tiff";
    QTest::newRow("dot in folder only") << "/out.d/list" << 1 << "/out.d/list.gif";
    QTest::newRow("pdf entry") << "/out/list" << 15 << "/out/list.pdf";
    QTest::newRow("index out of range") << "/out/list" << 16 << "/out/list";
    QTest::newRow("negative index") << "/out/list" << -1 << "/out/list";
    QTest::newRow("empty name") << "" << 0 << "";
}

void TestFileFilters::default_extension()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(QString, result);
    QCOMPARE(with_default_extension(name, index), result);
}

void TestFileFilters::split_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("extension");
    // The folder has no trailing slash. The base runs up to the last dot of the file name. The
    // extension keeps its dot and its case, so "Заказ.PNG" splits into "Заказ" and ".PNG".
    QTest::newRow("plain") << "/print/order.jpg" << "/print" << "order" << ".jpg";
    QTest::newRow("two dots") << "/out/my.order.jpg" << "/out" << "my.order" << ".jpg";
    QTest::newRow("no extension") << "/out/list" << "/out" << "list" << "";
    QTest::newRow("dot in folder") << "/out.v1/list" << "/out.v1" << "list" << "";
    QTest::newRow("deep") << "/a/b/c/Заказ.PNG" << "/a/b/c" << "Заказ" << ".PNG";
    // A file at the root gets an empty folder, while a bare name gets ".", so the two joins
    // differ.
    QTest::newRow("root") << "/order.jpg" << "" << "order" << ".jpg";
    QTest::newRow("no folder") << "order.jpg" << "." << "order" << ".jpg";
}

void TestFileFilters::split()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(QString, base);
    QFETCH(QString, extension);
    const SeriesName s = split_file_name(path);
    QCOMPARE(s.folder, folder);
    QCOMPARE(s.base, base);
    QCOMPARE(s.extension, extension);
}

void TestFileFilters::series_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("label");
    QTest::addColumn<uint>("n");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("result");
    // The result is folder, "/", base, label, "-", the number padded to at least four digits, then
    // the extension. So 12 becomes "0012", 12345 keeps all five digits, and an empty folder yields
    // "/order-0002.bmp".
    QTest::newRow("first sheet") << "/print" << "order" << "" << 1u << ".jpg" << "/print/order-0001.jpg";
    QTest::newRow("twelve") << "/print" << "order" << "" << 12u << ".png" << "/print/order-0012.png";
    QTest::newRow("four digits") << "/print" << "order" << "" << 9999u << ".png" << "/print/order-9999.png";
    QTest::newRow("five digits") << "/print" << "order" << "" << 12345u << ".jpg" << "/print/order-12345.jpg";
    QTest::newRow("export label") << "/out" << "my.order" << "[143x100]" << 1u << ".jpg"
                                  << "/out/my.order[143x100]-0001.jpg";
    QTest::newRow("no extension") << "/out" << "list" << "" << 3u << "" << "/out/list-0003";
    QTest::newRow("root folder") << "" << "order" << "" << 2u << ".bmp" << "/order-0002.bmp";
}

void TestFileFilters::series()
{
    QFETCH(QString, folder);
    QFETCH(QString, base);
    QFETCH(QString, label);
    QFETCH(uint, n);
    QFETCH(QString, extension);
    QFETCH(QString, result);
    QCOMPARE(series_file_name(folder, base, label, n, extension), result);
    // split and join give back the parts of the chosen name
    const SeriesName s = split_file_name(folder + "/" + base + extension);
    QCOMPARE(series_file_name(s.folder, s.base, label, n, s.extension), result);
}

void TestFileFilters::save_dialog_appends_selected_extension()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    dialogs().reset_to_defaults();
    QString seen_filter;
    QString seen_folder;
    bool found = false;
    // The operator: looks at what the dialog preselected, types "list", picks PNG, saves.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        found = true;
        seen_filter = dialog->selectedNameFilter();
        seen_folder = dialog->directory().absolutePath();
        // Entry 4 is PNG, and the name is typed without an extension.
        dialog->selectNameFilter(qt_name_filters(save_filters()).at(4));
        dialog->selectFile(dir.filePath("list"));
        static_cast<QDialog*>(dialog)->accept(); // as the Save button does
    });
    // The path passed in sets the preselection: ".tif" picks the TIF entry and its folder opens.
    // On accept, the path is replaced by the typed name plus the selected entry's extension, so
    // "list" with PNG gives "list.png".
    QString path = dir.filePath("previous.tif");
    QVERIFY(dialogs().save_image(path));
    QVERIFY(found);
    QCOMPARE(seen_filter, QStringLiteral("TIFF Bitmap (TIF) (*.tif)"));
    QCOMPARE(seen_folder, QDir(dir.path()).absolutePath());
    QCOMPARE(path, dir.filePath("list.png"));

    // Cancel leaves the name as it was.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    QString kept = path;
    QVERIFY(!dialogs().save_image(kept));
    QCOMPARE(kept, path);
}

void TestFileFilters::show_modal_returns_when_hidden()
{
    dialogs().reset_to_defaults();
    QWidget window;
    bool was_visible = false;
    // show_modal waits until the window is hidden. The timer fires during that wait, records that
    // the window was shown, then hides it so the call can return. A show_modal that ignored hiding
    // would hang here.
    QTimer::singleShot(0, [&] {
        was_visible = window.isVisible();
        window.hide();
    });
    dialogs().show_modal(&window);
    QVERIFY(was_visible);
    QVERIFY(!window.isVisible());
    // The window is made application-modal by show_modal itself, not by the test.
    QCOMPARE(window.windowModality(), Qt::ApplicationModal);
}

// QTEST_MAIN supplies main and the application object the file dialogs need.
QTEST_MAIN(TestFileFilters)
#include "test_file_filters.moc"
