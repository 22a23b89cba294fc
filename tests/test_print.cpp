// Printing a sheet at its own resolution: placement maths, painting, a real PDF page.
#include "forms.h"
#include "image_view.h"
#include "print_geometry.h"
#include "print_sheet.h"
#include "test_support.h"
#include "unit_layout.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The page's drawing commands: the Flate streams of the file, unpacked.
QByteArray pdf_content(const QByteArray& pdf)
{
    // Collects the decompressed bytes of every Flate stream in the file, one after another, so the
    // page's drawing operators can be searched as text; streams that do not start like Flate data
    // are skipped.
    QByteArray out;
    qsizetype at = 0;
    while ((at = pdf.indexOf(">>\nstream\n", at)) >= 0) {
        // Ten is the length of the marker searched for, so from is the first byte of the stream's
        // data.
        const qsizetype from = at + 10;
        const qsizetype to = pdf.indexOf("endstream", from);
        if (to < 0)
            break;
        // The next search starts at this stream's end, so the bytes inside a stream are not
        // searched again and the loop always moves forward.
        at = to;
        QByteArray packed = pdf.mid(from, to - from);
        if (!packed.startsWith("x")) // not a Flate stream
            continue;
        // qUncompress reads the first four bytes as a big-endian expected length ahead of the zlib
        // data, and a raw PDF stream has no such header, so one is added.
        packed.prepend(QByteArray("\x00\x10\x00\x00", 4)); // qUncompress wants a size hint
        out += qUncompress(packed);
    }
    return out;
}
} // namespace

class TestPrint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void target_rect_data();
    void target_rect();
    void paint_centres_and_cuts_data();
    void paint_centres_and_cuts();
    void sheet_prints_to_pdf_data();
    void sheet_prints_to_pdf();
    void cancelled_or_failed_print();

private:
    // Holds the PDF files written by the print rows and goes away with the test object.
    QTemporaryDir dir_;
};

void TestPrint::initTestCase()
{
    QVERIFY(dir_.isValid());
    // The forms are made once for all rows and destroyed in cleanupTestCase.
    create_forms();
}

void TestPrint::cleanupTestCase()
{
    destroy_forms();
}

void TestPrint::target_rect_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<double>("dpi_x");
    QTest::addColumn<double>("dpi_y");
    QTest::addColumn<QRectF>("page");
    QTest::addColumn<double>("device_dpi");
    QTest::addColumn<QRectF>("expected");

    // A4 in dots at 300 and at 600 dpi.
    const QRectF a4_300(0, 0, 2480, 3508);
    const QRectF a4_600(0, 0, 4960, 7016);
    QTest::newRow("A4 sheet at 300 on 300") << QSize(2480, 3508) << 300.0 << 300.0 << a4_300 << 300.0
                                            << QRectF(0, 0, 2480, 3508);
    QTest::newRow("A4 sheet at 300 on 600") << QSize(2480, 3508) << 300.0 << 300.0 << a4_600 << 600.0
                                            << QRectF(0, 0, 4960, 7016);
    // At 150 dpi on a 300 dpi device each side doubles to 4960 x 7016, and centring on the 2480 x
    // 3508 page gives x = (2480 - 4960) / 2 = -1240 and y = (3508 - 7016) / 2 = -1754.
    QTest::newRow("150 dpi: twice as large, overhangs") << QSize(2480, 3508) << 150.0 << 150.0 << a4_300 << 300.0
                                                        << QRectF(-1240, -1754, 4960, 7016);
    // A resolution of zero, like 1 dpi in the next row, draws one image pixel per device dot: 2480
    // x 3508 centred on the 4960 x 7016 page starts at (1240, 1754).
    QTest::newRow("0 dpi: one pixel per dot") << QSize(2480, 3508) << 0.0 << 0.0 << a4_600 << 600.0
                                              << QRectF(1240, 1754, 2480, 3508);
    QTest::newRow("1 dpi: one pixel per dot") << QSize(1000, 500) << 1.0 << 1.0 << a4_300 << 300.0
                                              << QRectF(740, 1504, 1000, 500);
    // At 100 dpi, 300 x 150 becomes 900 x 450 dots, placed at ((2480 - 900) / 2, (3508 - 450) / 2)
    // = (790, 1529).
    QTest::newRow("small photo centred") << QSize(300, 150) << 100.0 << 100.0 << a4_300 << 300.0
                                         << QRectF(790, 1529, 900, 450);
    // Each axis scales on its own: 300 dpi across keeps 600 dots and 150 dpi down doubles to 1200,
    // so the image is centred at (940, 1154).
    QTest::newRow("unequal resolutions") << QSize(600, 600) << 300.0 << 150.0 << a4_300 << 300.0
                                         << QRectF(940, 1154, 600, 1200);
    // Centring is measured from the page's own top-left corner: (300 - 100) / 2 + 50 = 150 and
    // (400 - 100) / 2 + 60 = 210.
    QTest::newRow("page not at the origin") << QSize(100, 100) << 300.0 << 300.0 << QRectF(50, 60, 300, 400)
                                            << 300.0 << QRectF(150, 210, 100, 100);
}

void TestPrint::target_rect()
{
    QFETCH(QSize, image);
    QFETCH(double, dpi_x);
    QFETCH(double, dpi_y);
    QFETCH(QRectF, page);
    QFETCH(double, device_dpi);
    QFETCH(QRectF, expected);
    // The same device resolution is passed for both axes.
    QCOMPARE(print_target_rect(image, dpi_x, dpi_y, page, device_dpi, device_dpi), expected);
}

void TestPrint::paint_centres_and_cuts_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<QRect>("covered"); // on a 300 x 300 page at 300 dpi

    // At 100 dpi, 100 x 50 triples to 300 x 150, which spans the page's width and is centred
    // vertically from y = 75.
    QTest::newRow("smaller, centred") << QSize(100, 50) << 100.0 << QRect(0, 75, 300, 150);
    QTest::newRow("one pixel per dot") << QSize(100, 50) << 0.0 << QRect(100, 125, 100, 50);
    // At 100 dpi, 200 x 200 becomes 600 x 600 and overhangs by 150 on every side, so the whole
    // page is red.
    QTest::newRow("larger, cut on every side") << QSize(200, 200) << 100.0 << QRect(0, 0, 300, 300);
}

void TestPrint::paint_centres_and_cuts()
{
    QFETCH(QSize, image);
    QFETCH(double, dpi);
    QFETCH(QRect, covered);
    // A white page keeps any dot the sheet does not cover apart from the red image.
    QImage page(300, 300, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        // The painter is scoped so that it ends before the pixels are read.
        QPainter p(&page);
        paint_sheet(p, flat_image(image.width(), image.height(), Qt::red), dpi, dpi, QRectF(page.rect()), 300, 300);
    }
    // Only every third dot in each direction is checked.
    for (int y = 0; y < 300; y += 3)
        for (int x = 0; x < 300; x += 3) {
            // A band one dot wide on each side of the covered rectangle's edge is not checked,
            // since that edge may be blended or rounded either way.
            const bool inside = covered.adjusted(1, 1, -1, -1).contains(x, y);
            const bool outside = !covered.adjusted(-1, -1, 1, 1).contains(x, y);
            if (inside)
                QCOMPARE(page.pixel(x, y), qRgb(255, 0, 0));
            else if (outside)
                QCOMPARE(page.pixel(x, y), qRgb(255, 255, 255));
        }
}

void TestPrint::sheet_prints_to_pdf_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<double>("scale"); // printer dots per sheet pixel
    // On the 300 dpi printer the scale is 300 / dpi; a sheet with no resolution is drawn one pixel
    // per dot, which gives 1.0.
    QTest::newRow("300 dpi sheet") << 300.0 << 1.0;
    QTest::newRow("150 dpi sheet") << 150.0 << 2.0;
    QTest::newRow("no resolution") << 0.0 << 1.0;
    QTest::newRow("600 dpi sheet") << 600.0 << 0.5;
}

// Through the sheets window's Print: the chosen printer is a PDF file, A4, 300 dpi.
void TestPrint::sheet_prints_to_pdf()
{
    QFETCH(double, dpi);
    QFETCH(double, scale);
    ScriptedDialogs script;
    // Each row writes its own file, named by its resolution, so no row reads another row's output.
    const QString pdf = dir_.filePath(QStringLiteral("sheet_%1.pdf").arg(int(dpi)));
    // In place of a dialog, the scripted printer choice sets up an A4 PDF file at 300 dpi and
    // accepts.
    script.on_printer = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setResolution(300);
        return true;
    };
    ImageView* v = form_layout->add_sheet(QStringLiteral("4x143x100"), 1);
    QImage sheet = flat_image(2480, 3508, Qt::white);
    sheet.fill(QColor(250, 250, 240));
    v->set_image(sheet);
    // The sheet's resolution goes into the view's metadata, and it sets the scale this row
    // expects.
    v->meta().dpi_x = v->meta().dpi_y = dpi;
    form_layout->SpeedButton4Click();
    // No message means the print went through without an error.
    QVERIFY(script.messages.isEmpty());
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll();
    QVERIFY(data.startsWith("%PDF"));
    QVERIFY(data.contains("/Width 2480"));
    QVERIFY(data.contains("/Height 3508"));
    QVERIFY(data.contains("/MediaBox [0 0 595")); // one A4 page, in points
    // A page object is counted whether its type name is followed by a newline or by a space; /Type
    // /Pages matches neither.
    QCOMPARE(data.count("/Type /Page\n") + data.count("/Type /Page "), 1);
    // The picture is drawn at its pixel size, scaled and moved so that it is centred on the
    // paper (2479 x 3508 dots at 300 dpi).
    const QString content = QString::fromLatin1(pdf_content(data));
    const QRegularExpression placed(QStringLiteral(
        "([-\\d.]+) 0 0 ([-\\d.]+) ([-\\d.]+) ([-\\d.]+) cm\\s*2480 0 0 -3508 0 3508 cm"));
    const QRegularExpressionMatch m = placed.match(content);
    QVERIFY2(m.hasMatch(), qPrintable(content.left(600)));
    QCOMPARE(m.captured(1).toDouble(), scale);
    QCOMPARE(m.captured(2).toDouble(), scale);
    // For the 150 dpi sheet the scale is 2, so x = (2479 - 4960) / 2 = -1240.5 and y = (3508 -
    // 7016) / 2 = -1754.
    QVERIFY(qAbs(m.captured(3).toDouble() - (2479 - 2480 * scale) / 2) < 0.01);
    QVERIFY(qAbs(m.captured(4).toDouble() - (3508 - 3508 * scale) / 2) < 0.01);
    // Closes the sheets window; each row adds its own sheet.
    form_layout->FormClose();
}

void TestPrint::cancelled_or_failed_print()
{
    ScriptedDialogs script;
    form_layout->add_sheet(QStringLiteral("4x143x100"), 1)->set_image(flat_image(100, 100, Qt::red));
    form_layout->SpeedButton4Click(); // cancelled: nothing happens
    QVERIFY(script.messages.isEmpty());
    // Here the printer is accepted, but its file lies in a folder that does not exist, so writing
    // the PDF fails.
    script.on_printer = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir_.filePath("no/such/folder/x.pdf"));
        return true;
    };
    form_layout->SpeedButton4Click();
    QCOMPARE(script.messages.size(), 1);
    // The single error message names the sheet that could not be printed.
    QVERIFY(script.messages[0].contains(QStringLiteral("4x143x100")));
    form_layout->FormClose();
}

QTEST_MAIN(TestPrint)
#include "test_print.moc"
