/*
 * Checks the four A4 sheet templates found in a templates folder beside the executable. Each must
 * be an 8-bit truecolour PNG of 2480x3508 pixels at about 11811 dots per metre. Inside every slot
 * that sheet_slots reports for its code, all channels must be near white, and the midpoints of
 * each slot's four edges must be light but not white. Each data row reloads its template from
 * disk. A size mismatch stops a test before any slot rectangle is probed.
 */
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QTest>

#include "sheet_slots.h"

namespace {
QString template_path(int code)
{
    // The path is resolved from the executable's directory, not the working directory; code 3
    // gives <exe dir>/templates/template_a4_v3.png.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/templates/template_a4_v%1.png").arg(code);
}

int darkest_channel(QRgb c)
{
    // A pixel counts as light only if every channel is: pure yellow (255, 255, 0) yields 0 and so
    // counts as dark.
    return qMin(qRed(c), qMin(qGreen(c), qBlue(c)));
}
} // namespace

class TestTemplates : public QObject {
    Q_OBJECT
private slots:
    void codes_data();
    // The three _data slots forward to codes_data, so every check runs on each of v1 to v4.
    void file_format_data() { codes_data(); }
    void file_format();
    void slot_interiors_white_data() { codes_data(); }
    void slot_interiors_white();
    void slot_outlines_light_data() { codes_data(); }
    void slot_outlines_light();
};

void TestTemplates::codes_data()
{
    QTest::addColumn<int>("code");
    for (int c = 1; c <= 4; ++c)
        QTest::addRow("v%d", c) << c;
}

void TestTemplates::file_format()
{
    QFETCH(int, code);
    const QString path = template_path(code);
    QVERIFY2(QFile::exists(path), qPrintable(path));

    // PNG header: 8-byte signature, IHDR length and tag, width, height, bit depth, colour type
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The 26 bytes end just after the IHDR colour type byte. A truncated file fails the size check
    // before at() is reached.
    const QByteArray head = f.read(26);
    QCOMPARE(head.size(), 26);
    QVERIFY(head.startsWith("\x89PNG\r\n\x1a\n"));
    QCOMPARE(head.mid(12, 4), QByteArray("IHDR"));
    QCOMPARE(int(quint8(head.at(24))), 8); // bits per channel
    const int colour_type = quint8(head.at(25));
    QVERIFY2(colour_type == 2 || colour_type == 6, "not truecolour"); // RGB or RGBA, not grey or palette

    QImageReader reader(path);
    // reader.size() comes from the header alone, so a wrong size fails before the full decode.
    QCOMPARE(reader.size(), QSize(2480, 3508));
    const QImage img = reader.read();
    QVERIFY2(!img.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(img.size(), QSize(2480, 3508));
    // A stored resolution of 11810 or 11812 still passes.
    QVERIFY(qAbs(img.dotsPerMeterX() - 11811) <= 1);
    QVERIFY(qAbs(img.dotsPerMeterY() - 11811) <= 1);
    QVERIFY(img.format() != QImage::Format_Grayscale8 && img.format() != QImage::Format_Indexed8 &&
            img.format() != QImage::Format_Mono);
}

void TestTemplates::slot_interiors_white()
{
    QFETCH(int, code);
    // Converting to RGB32 lets each scan line be read as QRgb values, whether or not the PNG has
    // alpha.
    const QImage img = QImage(template_path(code)).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(img.size(), QSize(2480, 3508));
    for (const SheetSlot& s : sheet_slots(code)) {
        // everything but a 10 px band along the slot's edges
        const QRect inner = QRect(s.origin, s.placed_size).adjusted(10, 10, -10, -10);
        int darkest = 255;
        for (int y = inner.top(); y <= inner.bottom(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = inner.left(); x <= inner.right(); ++x)
                darkest = qMin(darkest, darkest_channel(line[x]));
        }
        QVERIFY2(darkest >= 245, qPrintable(QStringLiteral("slot at %1,%2 holds a pixel of %3")
                                                 .arg(s.origin.x())
                                                 .arg(s.origin.y())
                                                 .arg(darkest)));
    }
}

void TestTemplates::slot_outlines_light()
{
    QFETCH(int, code);
    const QImage img = QImage(template_path(code)).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(img.size(), QSize(2480, 3508));
    for (const SheetSlot& s : sheet_slots(code)) {
        const QRect r(s.origin, s.placed_size);
        const QPoint mid = r.center();
        // the outermost pixels of the slot, which a placed photo covers
        const QList<QPoint> border = {{r.left(), mid.y()}, {r.right(), mid.y()}, {mid.x(), r.top()},
                                      {mid.x(), r.bottom()}};
        for (const QPoint& p : border) {
            const QRgb c = img.pixel(p);
            const int v = darkest_channel(c);
            // The lower bound keeps the edge from being dark. The upper bound keeps it distinct
            // from the interior, which must reach 245.
            QVERIFY2(v >= 150 && v < 245, qPrintable(QStringLiteral("slot edge %1,%2 is %3")
                                                        .arg(p.x())
                                                        .arg(p.y())
                                                        .arg(QColor(c).name())));
        }
    }
}

// Runs without widgets; QCoreApplication is enough for the paths and image decoding.
QTEST_GUILESS_MAIN(TestTemplates)
#include "test_templates.moc"
