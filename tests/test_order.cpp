// The order model and the sheet plan, without windows.
#include <QSignalSpy>
#include <QTest>

#include "formats.h"
#include "order.h"
#include "paper_stats.h"
#include "sheet_plan.h"

namespace {
// Five photos a..e with ids 1..5, the first current.
void fill(Order& order, int count = 5)
{
    // Each entry goes in with id 0 and append hands out the id, so the photos get 1..count in
    // order; the empty angle brackets carry no stamp text.
    for (int i = 0; i < count; ++i)
        order.append(OrderEntry{0, {}, QStringLiteral("%1.jpg <>").arg(QChar('a' + i)), 0, false, {}});
    // With count 0 there is no first photo to make current, so current keeps whatever an empty
    // Order starts with.
    if (count > 0)
        order.set_current(order.at(0).id);
}

// Gives the ids in their current order joined by commas, so an empty order yields an empty string,
// as in the "remove all" row.
QString ids(const Order& order)
{
    QStringList list;
    for (const OrderEntry& p : order.photos())
        list << QString::number(p.id);
    return list.join(QLatin1Char(','));
}

// Runs a script of steps: "r2" removes id 2, "r1+3" ids 1 and 3 at once, "u" undoes the last
// removal, "m4>0" moves id 4 to position 0, "c3" makes id 3 current.
void run(Order& order, const QString& script)
{
    // SkipEmptyParts lets an empty script, or doubled spaces, run no step at all.
    for (const QString& step : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString arg = step.mid(1);
        switch (step[0].toLatin1()) {
        case 'r': {
            QList<quint64> list;
            // "r1+3" becomes the list {1, 3} and goes to a single remove call, so one undo brings
            // both back.
            for (const QString& id : arg.split(QLatin1Char('+')))
                list << id.toULongLong();
            order.remove(list);
            break;
        }
        case 'u':
            order.undo_removal();
            break;
        case 'm':
            // For "m4>0" section 0 is "4", the id, and section 1 is "0", the target position.
            order.move(arg.section(QLatin1Char('>'), 0, 0).toULongLong(), arg.section(QLatin1Char('>'), 1).toInt());
            break;
        case 'c':
            order.set_current(arg.toULongLong());
            break;
        default:
            QFAIL(qPrintable(QStringLiteral("bad step ") + step));
        }
    }
}
} // namespace

// Each slot pairs with a _data slot whose rows QTest feeds to it through QFETCH.
class TestOrder : public QObject {
    Q_OBJECT
private slots:
    void steps_data();
    void steps();
    void signals_name_positions();
    void crops_and_their_undo_data();
    void crops_and_their_undo();
    void plan_data();
    void plan();
    void plan_turns_and_stamps();
    void plan_leaves_out_failed_photos_without_holes();
    void copies_are_prints_of_their_own_data();
    void copies_are_prints_of_their_own();
    void summary_data();
    void summary();
};

// Every row starts from five photos with id 1 current, runs the script, then gives the expected id
// list, current id and whether an undo is left.
void TestOrder::steps_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("order");
    QTest::addColumn<quint64>("current");
    QTest::addColumn<bool>("undo_left");

    QTest::newRow("nothing") << "" << "1,2,3,4,5" << quint64(1) << false;
    // The removal rule: the following photo becomes current, the first after the last.
    QTest::newRow("remove current") << "r1" << "2,3,4,5" << quint64(2) << true;
    // Removing the last photo wraps around, so the first becomes current.
    QTest::newRow("remove last") << "c5 r5" << "1,2,3,4" << quint64(1) << true;
    // Removing a photo that is not current still moves current to that photo's follower, here 4.
    QTest::newRow("remove another") << "c1 r3" << "1,2,4,5" << quint64(4) << true;
    // With no photos left, current is 0.
    QTest::newRow("remove all") << "r1+2+3+4+5" << "" << quint64(0) << true;
    // Ids listed back to front still come back at their own positions, and the old current
    // returns.
    QTest::newRow("remove all, undo") << "r5+4+3+2+1 u" << "1,2,3,4,5" << quint64(1) << false;
    QTest::newRow("remove two, undo") << "r2+4 u" << "1,2,3,4,5" << quint64(2) << false;
    // Removals stack: one undo restores only id 4, and current stays where the removal left it.
    QTest::newRow("two removals, one undo") << "r2 r4 u" << "1,3,4,5" << quint64(4) << true;
    QTest::newRow("two removals, two undos") << "r2 r4 u u" << "1,2,3,4,5" << quint64(2) << false;
    QTest::newRow("undo with nothing removed") << "u" << "1,2,3,4,5" << quint64(1) << false;
    // An unknown id changes nothing and leaves no undo behind.
    QTest::newRow("remove unknown") << "r9" << "1,2,3,4,5" << quint64(1) << false;
    QTest::newRow("move to front") << "m4>0" << "4,1,2,3,5" << quint64(1) << false;
    QTest::newRow("move to back") << "m1>4" << "2,3,4,5,1" << quint64(1) << false;
    // Position 5 is one past the end of five photos, so the move is ignored.
    QTest::newRow("move out of range") << "m1>5" << "1,2,3,4,5" << quint64(1) << false;
    // Undo puts id 5 back where it was removed, at the front, not where fill first placed it.
    QTest::newRow("move, remove, undo") << "m5>0 r5 u" << "5,1,2,3,4" << quint64(5) << false;
}

void TestOrder::steps()
{
    QFETCH(QString, script);
    QFETCH(QString, order);
    QFETCH(quint64, current);
    QFETCH(bool, undo_left);

    Order o;
    fill(o);
    run(o, script);
    QCOMPARE(ids(o), order);
    QCOMPARE(o.current(), current);
    QCOMPARE(o.can_undo_removal(), undo_left);
    // index_of must agree with at for every position, so the id lookup stays in step after moves
    // and restores.
    for (int i = 0; i < o.size(); ++i)
        QCOMPARE(o.index_of(o.at(i).id), i);
    // Photos come back as they were, caption and all.
    for (const OrderEntry& p : o.photos())
        QCOMPARE(p.caption, QStringLiteral("%1.jpg <>").arg(QChar('a' + int(p.id) - 1)));
}

void TestOrder::signals_name_positions()
{
    Order o;
    fill(o);
    QSignalSpy removed(&o, &Order::removed);
    QSignalSpy inserted(&o, &Order::inserted);
    QSignalSpy moved(&o, &Order::moved);
    // Ids 2 and 4 sit at positions 1 and 3.
    o.remove({2, 4});
    // From the back, so a view removing tab by tab sees valid positions.
    QCOMPARE(removed.size(), 2);
    QCOMPARE(removed[0][0].toInt(), 3);
    QCOMPARE(removed[1][0].toInt(), 1);
    // Restores go front first, positions 1 then 3, so each position is valid when it is inserted.
    o.undo_removal();
    QCOMPARE(inserted.size(), 2);
    QCOMPARE(inserted[0][0].toInt(), 1);
    QCOMPARE(inserted[0][1].toULongLong(), quint64(2));
    QCOMPARE(inserted[1][0].toInt(), 3);
    // Id 5 is at position 4 after the undo, so the signal carries 4 and 1.
    o.move(5, 1);
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved[0][0].toInt(), 4);
    QCOMPARE(moved[0][1].toInt(), 1);
    // Ids are never given twice, even to a photo brought back.
    const quint64 id = o.append(OrderEntry{});
    // Five ids have been used, so this append gets 6, whatever id the entry passed in holds.
    QCOMPARE(id, quint64(6));
}

void TestOrder::crops_and_their_undo_data()
{
    // Each row ends with the code the photo must hold after the last step.
    QTest::addColumn<QList<int>>("crops"); // codes of successive crops; -1 undoes one
    QTest::addColumn<int>("code");

    QTest::newRow("one crop") << QList<int>{2} << 2;
    QTest::newRow("crop, undo") << QList<int>{2, -1} << 0;
    QTest::newRow("two crops, undo") << QList<int>{2, 4, -1} << 2;
    QTest::newRow("two crops, two undos") << QList<int>{2, 4, -1, -1} << 0;
    QTest::newRow("undo, crop again") << QList<int>{3, -1, 4} << 4;
    // Two undos after three crops step back through 2 to the first code, 1.
    QTest::newRow("three crops, undo to the first") << QList<int>{1, 4, 2, -1, -1} << 1;
}

void TestOrder::crops_and_their_undo()
{
    QFETCH(QList<int>, crops);
    QFETCH(int, code);

    Order o;
    fill(o, 1);
    const quint64 id = o.at(0).id;
    int depth = 0;
    for (int c : crops) {
        if (c < 0) {
            // depth counts the crops still undoable; the clamp keeps an extra undo from going
            // below zero.
            depth = std::max(0, depth - 1);
            // The second argument tells the order whether an earlier crop remains, so at depth 0
            // the code drops back to 0.
            o.crop_undone(id, depth > 0);
        } else {
            ++depth;
            // Code 4 is cropped here with the poor-resolution flag, and the check below expects
            // the flag to follow the code.
            o.crop_done(id, c, c == 4);
        }
    }
    QCOMPARE(o.at(0).code, code);
    QCOMPARE(o.at(0).poor_resolution, code == 4);
}

void TestOrder::plan_data()
{
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<bool>("current_only");
    QTest::addColumn<int>("current_format");
    // Sheets are separated by spaces; code 0 means not cropped and never reaches a sheet.
    QTest::addColumn<QString>("sheets"); // code:ids of each sheet

    QTest::newRow("empty") << QList<int>{} << false << 0 << "";
    QTest::newRow("nothing cropped") << QList<int>{0, 0} << false << 0 << "";
    // Five photos of code 1 fill one sheet of four and start a second, so format 1 holds four.
    QTest::newRow("five of 1") << QList<int>{1, 1, 1, 1, 1} << false << 0 << "1:1,2,3,4 1:5";
    QTest::newRow("four of 2") << QList<int>{2, 2, 2, 2} << false << 0 << "2:1,2,3 2:4";
    // Sheets come in code order, then photo order; id 3 with code 0 is skipped, and code 3's ids
    // 5, 7 and 8 need two sheets of two.
    QTest::newRow("mixed in format order")
        << QList<int>{4, 2, 0, 1, 3, 1, 3, 3} << false << 0 << "1:4,6 2:2 3:5,7 3:8 4:1";
    // Only photos of the current format, code 1, are planned.
    QTest::newRow("current only") << QList<int>{4, 2, 0, 1, 3, 1} << true << 1 << "1:4,6";
    QTest::newRow("current only, none of it") << QList<int>{2, 2} << true << 3 << "";
    // current_only with format 0 plans nothing, even with cropped photos present.
    QTest::newRow("current only without a format") << QList<int>{1, 2} << true << 0 << "";
}

void TestOrder::plan()
{
    QFETCH(QList<int>, codes);
    QFETCH(bool, current_only);
    QFETCH(int, current_format);
    QFETCH(QString, sheets);

    Order o;
    fill(o, int(codes.size()));
    for (int i = 0; i < codes.size(); ++i)
        o.set_code(o.at(i).id, codes[i]);
    // The third option is the set of failed photo ids, empty here.
    const SheetPlan plan = plan_sheets(o.photos(), PlanOptions{current_only, current_format, {}});
    QStringList got;
    for (const PlannedSheet& s : plan.sheets) {
        QStringList list;
        for (int k = 0; k < s.placements.size(); ++k) {
            list << QString::number(s.placements[k].photo);
            // Slots are filled in their order, each at its place in the slot table.
            QCOMPARE(s.placements[k].slot, k);
            QCOMPARE(s.placements[k].at.origin, sheet_slots(s.code)[k].origin);
        }
        // No sheet may hold more placements than its format's capacity.
        QVERIFY(s.placements.size() <= format_row(s.code)->capacity);
        got << QString::number(s.code) + QLatin1Char(':') + list.join(QLatin1Char(','));
    }
    QCOMPARE(got.join(QLatin1Char(' ')), sheets);
}

void TestOrder::plan_turns_and_stamps()
{
    Order o;
    const QList<QPair<QString, QSize>> photos = {
        {QStringLiteral("land.jpg <15.07.2016>"), QSize(600, 400)},
        {QStringLiteral("port.jpg <__.__.____>"), QSize(400, 600)},
        {QStringLiteral("square.jpg < sea >"), QSize(500, 500)},
        {QStringLiteral("land2.jpg <>"), QSize(600, 400)},
    };
    QHash<quint64, QSize> sizes;
    for (const auto& [caption, size] : photos)
        sizes[o.append(OrderEntry{0, {}, caption, 2, false, {}})] = size;
    const SheetPlan plan =
        plan_sheets(o.photos(), PlanOptions{}, [&](quint64 id) { return sizes.value(id); });
    // Four prints of code 2, three to a sheet, give two sheets.
    QCOMPARE(plan.sheets.size(), 2);
    const QList<SheetPlacement>& first = plan.sheets[0].placements;
    // Format 2's first two slots stand upright, the third lies: a landscape print turns in an
    // upright slot only.
    QCOMPARE(first[0].turn, true);
    QCOMPARE(first[1].turn, false);
    QCOMPARE(first[2].turn, false); // square: never
    // land2.jpg opens the second sheet in an upright slot, so it turns like the first landscape
    // print.
    QCOMPARE(plan.sheets[1].placements[0].turn, true);
    QCOMPARE(first[0].stamp, QStringLiteral("15.07.2016"));
    // Brackets holding only the underscore pattern give no stamp.
    QCOMPARE(first[1].stamp, QString());
    // Spaces around the bracket text are trimmed.
    QCOMPARE(first[2].stamp, QStringLiteral("sea"));
    // prints counts placements over all sheets: 3 + 1.
    QCOMPARE(plan.prints(), 4);
}

void TestOrder::plan_leaves_out_failed_photos_without_holes()
{
    Order o;
    fill(o, 6);
    for (const OrderEntry& p : o.photos())
        o.set_code(p.id, 1);
    // Ids 2 and 3 fail, so 1, 4, 5 and 6 fill one sheet with id 4 in slot 1, leaving no empty
    // slot.
    const SheetPlan plan = plan_sheets(o.photos(), PlanOptions{false, 0, {2, 3}});
    QCOMPARE(plan.sheets.size(), 1);
    QCOMPARE(plan.sheets[0].placements.size(), 4);
    QCOMPARE(plan.sheets[0].placements[1].photo, quint64(4));
    QCOMPARE(plan.sheets[0].placements[1].slot, 1);
}

void TestOrder::copies_are_prints_of_their_own_data()
{
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QList<int>>("copies");
    QTest::addColumn<QString>("sheets");
    QTest::addColumn<QList<int>>("print_codes");

    // Copies stay together: three of id 1 and the first of id 2 fill a sheet, and id 2's second
    // copy starts another.
    QTest::newRow("three and two of 1") << QList<int>{1, 1} << QList<int>{3, 2} << "1:1,1,1,2 1:2"
                                        << QList<int>{1, 1, 1, 1, 1};
    // An unprocessed photo adds no sheet, and print_codes lists it once, as 0, despite five
    // copies.
    QTest::newRow("copies of an unprocessed photo") << QList<int>{0, 3} << QList<int>{5, 2} << "3:2,2"
                                                    << QList<int>{0, 3, 3};
    // print_codes follows photo order with copies repeated, while the sheets follow code order.
    QTest::newRow("mixed") << QList<int>{2, 4, 2} << QList<int>{2, 2, 1} << "2:1,1,3 4:2 4:2"
                           << QList<int>{2, 2, 4, 4, 2};
    // Zero copies is raised to one.
    QTest::newRow("clamped") << QList<int>{4} << QList<int>{0} << "4:1" << QList<int>{4};
}

void TestOrder::copies_are_prints_of_their_own()
{
    QFETCH(QList<int>, codes);
    QFETCH(QList<int>, copies);
    QFETCH(QString, sheets);
    QFETCH(QList<int>, print_codes);

    Order o;
    fill(o, int(codes.size()));
    for (int i = 0; i < codes.size(); ++i) {
        o.set_code(o.at(i).id, codes[i]);
        o.set_copies(o.at(i).id, copies[i]);
        // Whatever is asked, set_copies keeps the count between 1 and max_copies.
        QVERIFY(o.at(i).copies >= 1 && o.at(i).copies <= Order::max_copies);
    }
    const SheetPlan plan = plan_sheets(o.photos(), PlanOptions{});
    QStringList got;
    for (const PlannedSheet& s : plan.sheets) {
        QStringList list;
        for (const SheetPlacement& p : s.placements)
            list << QString::number(p.photo);
        got << QString::number(s.code) + QLatin1Char(':') + list.join(QLatin1Char(','));
    }
    QCOMPARE(got.join(QLatin1Char(' ')), sheets);
    QCOMPARE(o.print_codes(), print_codes);
    // A count far over the limit is cut down to max_copies.
    o.set_copies(o.at(0).id, 1000);
    QCOMPARE(o.at(0).copies, Order::max_copies);
}

// Format 1 holds four, 2 three, 3 two and 4 one, which sets each line's sheet count.
void TestOrder::summary_data()
{
    QTest::addColumn<QList<int>>("codes"); // print codes
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QList<int>{} << "";
    QTest::newRow("one print") << QList<int>{1} << "143x100: 1 отпечаток, 1 лист";
    QTest::newRow("few") << QList<int>{2, 2, 2, 2} << "150x100: 4 отпечатка, 2 листа";
    // Five of code 1 need two sheets, eleven of code 4 eleven sheets, and the two zeros make the
    // unprocessed line.
    QTest::newRow("many and unprocessed")
        << QList<int>{1, 1, 1, 1, 1, 0, 0, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}
        << "143x100: 5 отпечатков, 2 листа\n287x200: 11 отпечатков, 11 листов\nНе обработано: 2 фотографии";
    // Twenty-one prints of code 3 fill eleven sheets of two; the counts 1, 4, 5 and 21 each give
    // the noun a different ending.
    QList<int> many(21, 3);
    many << 0;
    QTest::newRow("21 and one unprocessed") << many << "200x140: 21 отпечаток, 11 листов\nНе обработано: 1 фотография";
}

void TestOrder::summary()
{
    QFETCH(QList<int>, codes);
    QFETCH(QString, text);
    // paper_stats counts prints per code, and order_summary writes one line per format, then the
    // unprocessed line; empty input gives empty text.
    QCOMPARE(order_summary(paper_stats(codes)), text);
}

// The tests need no windows, so the test main runs without a GUI application.
QTEST_GUILESS_MAIN(TestOrder)
#include "test_order.moc"
