// The date and comment stamp: font cell, position, outline rings, when nothing is stamped.
#include "controls.h"
#include "forms.h"
#include "image_view.h"
#include "stamp.h"
#include "test_support.h"
#include "unit_main.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

namespace {
const QColor paper(128, 128, 128);
const QString dated = QStringLiteral("IMG_0001.jpg <12.05.2016>");

bool near_colour(QRgb px, QColor c, int tolerance = 40)
{
    return qAbs(qRed(px) - c.red()) <= tolerance && qAbs(qGreen(px) - c.green()) <= tolerance &&
           qAbs(qBlue(px) - c.blue()) <= tolerance;
}

// Bounding box of the pixels that differ from the plain paper.
QRect changed_box(const QImage& img)
{
    QRect box;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((row[x] & 0xffffff) != (paper.rgb() & 0xffffff))
                box |= QRect(x, y, 1, 1);
    }
    return box;
}

// Bounding box of the pixels close to colour c.
QRect colour_box(const QImage& img, QColor c, int tolerance = 40)
{
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (near_colour(img.pixel(x, y), c, tolerance))
                box |= QRect(x, y, 1, 1);
    return box;
}
} // namespace

class TestStamp : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void font_cell_data();
    void font_cell();
    void every_cell_height_draws_its_own_size();
    void position_data();
    void position();
    void nothing_to_stamp_data();
    void nothing_to_stamp();
    void blanks_around_word_are_trimmed();
    void outline_reach_data();
    void outline_reach();
    void all_styles_apply();
    void outline_has_no_gaps_data();
    void outline_has_no_gaps();
    void stamp_paints_in_place();

private:
    QImage stamp(QSize size, const QString& caption);
};

void TestStamp::initTestCase()
{
    create_forms();
}

void TestStamp::cleanupTestCase()
{
    destroy_forms();
}

void TestStamp::init()
{
    // Start values of the stamp controls, with the stamp switched on.
    form_main->if_comment->setChecked(true);
    form_main->mm_x->setValue(3);
    form_main->mm_y->setValue(3);
    form_main->font_size_ed->setValue(42);
    form_main->color_font->set_color(Qt::yellow);
    form_main->color_border->set_color(Qt::black);
    form_main->if_bold->setChecked(false);
    form_main->if_italic->setChecked(false);
    form_main->if_underline->setChecked(false);
    form_main->if_border->setChecked(false);
    form_main->mm_border->setValue(2);
}

QImage TestStamp::stamp(QSize size, const QString& caption)
{
    ImageView view;
    view.set_image(flat_image(size.width(), size.height(), paper));
    form_main->print_comment(&view, caption);
    return view.image();
}

void TestStamp::font_cell_data()
{
    QTest::addColumn<int>("cell");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    for (int cell : {22, 23, 30, 42, 57, 64, 80, 99}) {
        QTest::addRow("%d plain", cell) << cell << false << false;
        QTest::addRow("%d bold italic", cell) << cell << true << true;
    }
}

// The face's own cell (ascent + descent) is never more than asked and a pixel at most less;
// the drawing scales it the rest of the way.
void TestStamp::font_cell()
{
    QFETCH(int, cell);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QImage print(100, 100, QImage::Format_RGB32);
    print.setDotsPerMeterX(11811); // prints record 300 dpi; the cell must not depend on it
    print.setDotsPerMeterY(11811);
    const QFont f = stamp_font(cell, bold, italic, false, &print);
    QCOMPARE(QFontInfo(f).family(), QStringLiteral("DejaVu Sans"));
    const QFontMetrics m(f, &print);
    QVERIFY2(m.ascent() + m.descent() <= cell, qPrintable(QString::number(m.ascent() + m.descent())));
    QVERIFY2(m.ascent() + m.descent() >= cell - 1, qPrintable(QString::number(m.ascent() + m.descent())));
}

// Whole pixel sizes give 42 the same glyphs as 41; the drawn stamp must grow with each step.
void TestStamp::every_cell_height_draws_its_own_size()
{
    auto ink_height = [this](int cell) {
        form_main->font_size_ed->setValue(cell);
        const QImage img = stamp({1689, 1181}, QStringLiteral("a.jpg <Hg>"));
        int top = -1, bottom = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < 200; ++x)
                if (img.pixel(x, y) != paper.rgb()) {
                    if (top < 0)
                        top = y;
                    bottom = y;
                }
        return bottom - top;
    };
    QVERIFY(ink_height(42) > ink_height(41));
    QVERIFY(ink_height(43) >= ink_height(42));
}

void TestStamp::position_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("mm_x");
    QTest::addColumn<int>("mm_y");
    QTest::addColumn<int>("font");
    QTest::addColumn<QPoint>("cell");

    QTest::newRow("defaults, landscape") << QSize(1689, 1181) << 3 << 3 << 42 << QPoint(35, 1104);
    QTest::newRow("defaults, portrait") << QSize(1181, 1689) << 3 << 3 << 42 << QPoint(35, 1612);
    QTest::newRow("touching the edges") << QSize(1689, 1181) << 0 << 0 << 42 << QPoint(0, 1139);
    QTest::newRow("largest, far margins") << QSize(1181, 1689) << 50 << 50 << 99 << QPoint(590, 1000);
    QTest::newRow("10 and 5 mm, 22 px") << QSize(2362, 1654) << 10 << 5 << 22 << QPoint(118, 1573);
}

// Nothing above or left of the cell nor below it; the font colour right inside its corner;
// the background between the glyphs untouched.
void TestStamp::position()
{
    QFETCH(QSize, size);
    QFETCH(int, mm_x);
    QFETCH(int, mm_y);
    QFETCH(int, font);
    QFETCH(QPoint, cell);
    form_main->mm_x->setValue(mm_x);
    form_main->mm_y->setValue(mm_y);
    form_main->font_size_ed->setValue(font);
    const QImage out = stamp(size, dated);
    QCOMPARE(out.size(), size);

    const QRect box = changed_box(out);
    QVERIFY(!box.isEmpty());
    QVERIFY2(box.left() >= cell.x() && box.top() >= cell.y(),
             qPrintable(QStringLiteral("box %1,%2").arg(box.left()).arg(box.top())));
    QVERIFY2(box.bottom() < cell.y() + font, qPrintable(QString::number(box.bottom())));
    // "1" starts the date: its stroke lies near the cell's left edge, its top near the cell's
    // top (the cell includes the leading above the digits, about a fifth of the cell).
    const QRect yellow = colour_box(out, Qt::yellow);
    QVERIFY(!yellow.isEmpty());
    QVERIFY2(yellow.left() <= cell.x() + font / 4, qPrintable(QString::number(yellow.left())));
    QVERIFY2(yellow.top() <= cell.y() + font / 3, qPrintable(QString::number(yellow.top())));
    // Ten characters in one line: several times the cell height wide.
    QVERIFY(yellow.width() > 3 * font);
    // Transparent background: the cell's own corner stays paper.
    QCOMPARE(out.pixel(cell) & 0xffffff, paper.rgb() & 0xffffff);
}

void TestStamp::nothing_to_stamp_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("caption");

    QTest::newRow("stamp switched off") << false << dated;
    QTest::newRow("date placeholder") << true << QStringLiteral("a.jpg <__.__.____>");
    QTest::newRow("placeholder with blanks") << true << QStringLiteral("a.jpg < __.__.____ >");
    QTest::newRow("three blanks") << true << QStringLiteral("a.jpg <   >");
    QTest::newRow("empty comment") << true << QStringLiteral("a.jpg <>");
    QTest::newRow("control characters") << true << QStringLiteral("a.jpg <\t\n>");
}

void TestStamp::nothing_to_stamp()
{
    QFETCH(bool, on);
    QFETCH(QString, caption);
    form_main->if_comment->setChecked(on);
    form_main->if_border->setChecked(true); // no outline either
    const QImage out = stamp({1689, 1181}, caption);
    QCOMPARE(out, flat_image(1689, 1181, paper));
}

void TestStamp::blanks_around_word_are_trimmed()
{
    const QImage padded = stamp({1689, 1181}, QStringLiteral("b.jpg < Москва >"));
    const QImage bare = stamp({1689, 1181}, QStringLiteral("b.jpg <Москва>"));
    QVERIFY(!changed_box(bare).isEmpty());
    QCOMPARE(padded, bare);
}

void TestStamp::outline_reach_data()
{
    QTest::addColumn<int>("mm_border");
    QTest::addColumn<int>("reach");
    // Rings = Round(mm_border x 1.81): 2, 4, 5, 7.
    QTest::newRow("1") << 1 << 2;
    QTest::newRow("2") << 2 << 4;
    QTest::newRow("3") << 3 << 5;
    QTest::newRow("4") << 4 << 7;
}

// The outline reaches exactly `reach` pixels beyond the glyphs in every direction, and the
// text lies on top of it.
void TestStamp::outline_reach()
{
    QFETCH(int, mm_border);
    QFETCH(int, reach);
    form_main->mm_x->setValue(20);
    form_main->mm_y->setValue(20);
    form_main->mm_border->setValue(mm_border);
    const QImage plain = stamp({1689, 1181}, dated);
    form_main->if_border->setChecked(true);
    const QImage outlined = stamp({1689, 1181}, dated);

    const QRect glyphs = changed_box(plain);
    const QRect all = changed_box(outlined);
    QCOMPARE(all, glyphs.adjusted(-reach, -reach, reach, reach));
    // Outline colour (darker than the paper, the glyph edges lie anti-aliased over it) at the
    // far reach on all four sides.
    QRect black;
    for (int y = all.top(); y <= all.bottom(); ++y)
        for (int x = all.left(); x <= all.right(); ++x) {
            const QRgb px = outlined.pixel(x, y);
            if (qRed(px) < paper.red() && qGreen(px) < paper.green() && qBlue(px) < paper.blue())
                black |= QRect(x, y, 1, 1);
        }
    QCOMPARE(black.left(), glyphs.left() - reach);
    QCOMPARE(black.right(), glyphs.right() + reach);
    QCOMPARE(black.top(), glyphs.top() - reach);
    QCOMPARE(black.bottom(), glyphs.bottom() + reach);
    // Fully yellow glyph pixels stay yellow over the outline.
    int yellow = 0;
    for (int y = glyphs.top(); y <= glyphs.bottom(); ++y)
        for (int x = glyphs.left(); x <= glyphs.right(); ++x)
            if (plain.pixel(x, y) == QColor(Qt::yellow).rgb()) {
                ++yellow;
                QCOMPARE(outlined.pixel(x, y), QColor(Qt::yellow).rgb());
            }
    QVERIFY(yellow > 100);
}

void TestStamp::all_styles_apply()
{
    form_main->mm_x->setValue(20);
    form_main->mm_y->setValue(20);
    const QImage plain = stamp({1689, 1181}, dated);
    form_main->if_bold->setChecked(true);
    form_main->if_italic->setChecked(true);
    form_main->if_underline->setChecked(true);
    const QImage styled = stamp({1689, 1181}, dated);
    form_main->if_border->setChecked(true);
    const QImage outlined = stamp({1689, 1181}, dated);

    auto count = [](const QImage& img, QColor c) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += img.pixel(x, y) == c.rgb();
        return n;
    };
    // Bold strokes and an underline cover clearly more than the plain text.
    QVERIFY(count(styled, Qt::yellow) > count(plain, Qt::yellow) * 3 / 2);
    // The underline: one row of unbroken yellow across most of the text's width.
    const QRect box = changed_box(styled);
    int longest = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        int run = 0;
        for (int x = box.left(); x <= box.right(); ++x) {
            run = styled.pixel(x, y) == QColor(Qt::yellow).rgb() ? run + 1 : 0;
            longest = qMax(longest, run);
        }
    }
    QVERIFY2(longest > box.width() * 3 / 4, qPrintable(QString::number(longest)));
    // The outline takes the same styles: it wraps the styled text, four pixels out (a fifth one
    // may be touched where the slanted outline's anti-aliasing reaches past the hinted glyphs).
    const QRect wrapped = changed_box(outlined);
    const QRect four = box.adjusted(-4, -4, 4, 4);
    QVERIFY2(wrapped.contains(four) && four.adjusted(-1, -1, 1, 1).contains(wrapped),
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(wrapped.x()).arg(wrapped.y()).arg(wrapped.width()).arg(wrapped.height())));
}

void TestStamp::outline_has_no_gaps_data()
{
    QTest::addColumn<int>("mm_border");
    QTest::addColumn<bool>("bold");
    for (int mm = 2; mm <= 4; ++mm) { // 1 mm gives a 2-pixel band: all rim
        QTest::addRow("%d", mm) << mm << false;
        QTest::addRow("%d bold", mm) << mm << true;
    }
}

// Every pixel of the band around the glyphs, away from its anti-aliased rims, is the outline's
// colour: no lighter specks where copies of the text did not meet.
void TestStamp::outline_has_no_gaps()
{
    QFETCH(int, mm_border);
    QFETCH(bool, bold);
    form_main->mm_x->setValue(20);
    form_main->mm_y->setValue(20);
    form_main->mm_border->setValue(mm_border);
    form_main->if_bold->setChecked(bold);
    form_main->color_border->set_color(Qt::black);
    form_main->color_font->set_color(Qt::white);
    const QImage plain = stamp({1689, 1181}, dated);
    form_main->if_border->setChecked(true);
    const QImage outlined = stamp({1689, 1181}, dated);
    const int reach = mm_border == 2 ? 4 : mm_border == 3 ? 5 : 7;

    const QRect box = changed_box(plain).adjusted(-reach, -reach, reach, reach);
    auto glyph = [&](int x, int y) { return (plain.pixel(x, y) & 0xffffff) != (paper.rgb() & 0xffffff); };
    int band = 0, specks = 0;
    // Pixels within the band's width of a wholly covered glyph pixel are wholly outline; a
    // counter or gap wider than the band keeps paper beyond it.
    const int inner = reach - 1;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            if (glyph(x, y))
                continue;
            bool near_glyph = false, far_from_rim = true;
            for (int dy = -inner; dy <= inner && !near_glyph; ++dy)
                for (int dx = -inner; dx <= inner; ++dx)
                    if (dx * dx + dy * dy <= inner * inner && qGray(plain.pixel(x + dx, y + dy)) >= 250) {
                        near_glyph = true;
                        break;
                    }
            // next to a glyph's own anti-aliased edge the text itself is blended in
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    far_from_rim = far_from_rim && !glyph(x + dx, y + dy);
            if (!near_glyph || !far_from_rim)
                continue;
            ++band;
            if (qGray(outlined.pixel(x, y)) > 12)
                ++specks;
        }
    QVERIFY2(band > 100, qPrintable(QString::number(band)));
    QCOMPARE(specks, 0);
}

// The print is stamped where it lies: no copy of its pixels is made.
void TestStamp::stamp_paints_in_place()
{
    ImageView view;
    view.set_image(flat_image(1689, 1181, paper));
    const uchar* before = view.image().constBits();
    form_main->print_comment(&view, dated);
    QCOMPARE(view.image().constBits(), before);
    QVERIFY(!changed_box(view.image()).isEmpty());
}

QTEST_MAIN(TestStamp)
#include "test_stamp.moc"
