/*
 * Checks the sheet slot tables for print format codes 1 to 4: each slot's origin, orientation and
 * placed size, how many slots each code gives, how far the slots reach on a 2480 by 3508 sheet,
 * that no two slots overlap, and when an image has to be turned to stand like its slot. Codes 0, 5
 * and -1 give no slots. Every placed size must come back unchanged from print_size_for, which ties
 * the table to the resize rule.
 */
#include <QTest>

#include "formats.h"
#include "sheet_slots.h"

class TestSheetSlots : public QObject {
    Q_OBJECT
private slots:
    void slot_table_data();
    void slot_table();
    void slot_counts_data();
    void slot_counts();
    void far_corner_data();
    void far_corner();
    void slots_do_not_overlap_data();
    void slots_do_not_overlap();
    void needs_turn_table_data();
    void needs_turn_table();
};

void TestSheetSlots::slot_table_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("index");
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<bool>("portrait");
    QTest::addColumn<QSize>("placed");

    // Code 1 is a two-by-two grid. The second column starts at 59 + 1181 = 1240 and the second row
    // at 65 + 1689 = 1754.
    QTest::newRow("1/1") << 1 << 0 << QPoint(59, 65) << true << QSize(1181, 1689);
    QTest::newRow("1/2") << 1 << 1 << QPoint(1240, 65) << true << QSize(1181, 1689);
    QTest::newRow("1/3") << 1 << 2 << QPoint(59, 1754) << true << QSize(1181, 1689);
    QTest::newRow("1/4") << 1 << 3 << QPoint(1240, 1754) << true << QSize(1181, 1689);
    QTest::newRow("2/1") << 2 << 0 << QPoint(59, 65) << true << QSize(1181, 1772);
    QTest::newRow("2/2") << 2 << 1 << QPoint(1240, 65) << true << QSize(1181, 1772);
    // Code 2 sets two portrait slots over one landscape slot, which starts at 65 + 1772 = 1837.
    QTest::newRow("2/3 landscape") << 2 << 2 << QPoint(59, 1837) << false << QSize(1772, 1181);
    QTest::newRow("3/1") << 3 << 0 << QPoint(59, 65) << false << QSize(2362, 1654);
    // The second landscape slot starts at 1789, which leaves 70 pixels below the first one, ending
    // at 65 + 1654 = 1719.
    QTest::newRow("3/2") << 3 << 1 << QPoint(59, 1789) << false << QSize(2362, 1654);
    QTest::newRow("4/1") << 4 << 0 << QPoint(60, 60) << true << QSize(2360, 3388);
}

void TestSheetSlots::slot_table()
{
    QFETCH(int, code);
    QFETCH(int, index);
    QFETCH(QPoint, origin);
    QFETCH(bool, portrait);
    QFETCH(QSize, placed);

    const QList<SheetSlot> list = sheet_slots(code);
    // The index is checked first, so a short list fails here rather than reading past its end.
    QVERIFY(index < list.size());
    const SheetSlot& s = list.at(index);
    QCOMPARE(s.origin, origin);
    QCOMPARE(s.portrait, portrait);
    QCOMPARE(s.placed_size, placed);
    // the placed size is what the resize rule gives for an image already standing like the slot
    QCOMPARE(print_size_for(placed, code), placed);
}

void TestSheetSlots::slot_counts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("count");
    QTest::newRow("0 uncropped") << 0 << 0;
    QTest::newRow("1") << 1 << 4;
    QTest::newRow("2") << 2 << 3;
    QTest::newRow("3") << 3 << 2;
    QTest::newRow("4") << 4 << 1;
    QTest::newRow("5 unknown") << 5 << 0;
    QTest::newRow("-1 unknown") << -1 << 0;
}

void TestSheetSlots::slot_counts()
{
    QFETCH(int, code);
    QFETCH(int, count);
    QCOMPARE(sheet_slots(code).size(), count);
    // Capacity is only compared where format_row returns a row for the code.
    if (const PrintFormat* f = format_row(code))
        QCOMPARE(sheet_slots(code).size(), f->capacity);
}

void TestSheetSlots::far_corner_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QPoint>("corner"); // one past the last pixel covered
    // 1240 + 1181 = 2421 across and 1754 + 1689 = 3443 down.
    QTest::newRow("1") << 1 << QPoint(2421, 3443);
    // The landscape slot ends at 1837 + 1181 = 3018.
    QTest::newRow("2") << 2 << QPoint(2421, 3018);
    QTest::newRow("3") << 3 << QPoint(2421, 3443);
    // The single slot ends at 60 + 2360 = 2420 and 60 + 3388 = 3448.
    QTest::newRow("4") << 4 << QPoint(2420, 3448);
}

void TestSheetSlots::far_corner()
{
    QFETCH(int, code);
    QFETCH(QPoint, corner);
    const QRect sheet(0, 0, 2480, 3508);
    // all starts as a null rectangle, and uniting a null rectangle with r gives r, so the first
    // slot seeds the union.
    QRect all;
    for (const SheetSlot& s : sheet_slots(code)) {
        const QRect r(s.origin, s.placed_size);
        QVERIFY2(sheet.contains(r), qPrintable(QStringLiteral("slot at %1,%2 leaves the sheet")
                                                   .arg(s.origin.x())
                                                   .arg(s.origin.y())));
        all = all.united(r);
    }
    // x plus width is one past the last column, whereas QRect::right() would be one less.
    QCOMPARE(all.x() + all.width(), corner.x());
    QCOMPARE(all.y() + all.height(), corner.y());
}

void TestSheetSlots::slots_do_not_overlap_data()
{
    QTest::addColumn<int>("code");
    for (int c = 1; c <= 4; ++c)
        QTest::newRow(qPrintable(QString::number(c))) << c;
}

void TestSheetSlots::slots_do_not_overlap()
{
    QFETCH(int, code);
    const QList<SheetSlot> list = sheet_slots(code);
    // Every pair is compared once. QRect::intersects is false for rectangles that only share an
    // edge, so slots that touch still pass.
    for (int i = 0; i < list.size(); ++i)
        for (int j = i + 1; j < list.size(); ++j)
            QVERIFY(!QRect(list[i].origin, list[i].placed_size)
                         .intersects(QRect(list[j].origin, list[j].placed_size)));
}

void TestSheetSlots::needs_turn_table_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<bool>("portrait_slot");
    QTest::addColumn<bool>("turn");

    // The image is turned when its longer side lies across the slot's orientation.
    QTest::newRow("landscape into portrait") << QSize(1689, 1181) << true << true;
    QTest::newRow("portrait into portrait") << QSize(1181, 1689) << true << false;
    QTest::newRow("portrait into landscape") << QSize(1181, 1772) << false << true;
    QTest::newRow("landscape into landscape") << QSize(2362, 1654) << false << false;
    // A square image is never turned.
    QTest::newRow("square into portrait") << QSize(1000, 1000) << true << false;
    QTest::newRow("square into landscape") << QSize(1000, 1000) << false << false;
    // A single pixel of difference is enough to require a turn.
    QTest::newRow("one pixel wider, portrait slot") << QSize(501, 500) << true << true;
    QTest::newRow("one pixel taller, landscape slot") << QSize(500, 501) << false << true;
    // An empty size needs no turn.
    QTest::newRow("empty") << QSize(0, 0) << true << false;
}

void TestSheetSlots::needs_turn_table()
{
    QFETCH(QSize, image);
    QFETCH(bool, portrait_slot);
    QFETCH(bool, turn);
    // Whenever a turn is needed, the transposed size must stand like the slot and need no further
    // turn.
    QCOMPARE(needs_turn(image, portrait_slot), turn);
    // a turned image stands like its slot
    if (turn)
        QVERIFY(!needs_turn(image.transposed(), portrait_slot));
}

QTEST_GUILESS_MAIN(TestSheetSlots)
#include "test_sheet_slots.moc"
