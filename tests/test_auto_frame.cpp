// Automatic framing geometry: the largest frame of the held ratio, placed around faces.
#include "auto_frame.h"
#include "view_geometry.h"

#include <QtTest>

using Faces = QList<QRect>;

// Data-driven checks of auto_frame_rect: exact rectangles for centred and face-led placements,
// plus invariants every non-empty result must keep; auto_orientation is checked to pick the frame
// that covers at least as much area.
class TestAutoFrame : public QObject {
    Q_OBJECT
private slots:
    void frame_data();
    void frame();
    void orientation_data();
    void orientation();
};

void TestAutoFrame::frame_data()
{
    QTest::addColumn<QSize>("photo");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<Faces>("faces");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<Faces>("kept"); // faces that must lie wholly inside

    // Ratios are height over width: 100/150 is the horizontal 150x100 frame, 100/143 the 143x100
    // one, and 1.5 is the vertical 100x150 frame.
    const double r150 = 100.0 / 150.0, r143 = 100.0 / 143.0;
    QTest::newRow("3:2 photo, 150x100: the whole photo") << QSize(6000, 4000) << r150 << Faces{} << QRect(0, 0, 6000, 4000) << Faces{};
    // 4000 * 100 / 150 = 2666.67 rounds to 2667; the 333-pixel margin splits as 167 above.
    QTest::newRow("4:3 photo, centred") << QSize(4000, 3000) << r150 << Faces{} << QRect(0, 167, 4000, 2667) << Faces{};
    // 3000 across gives 2000 down, centred at (4000 - 2000) / 2 = 1000.
    QTest::newRow("portrait photo, horizontal frame") << QSize(3000, 4000) << r150 << Faces{} << QRect(0, 1000, 3000, 2000) << Faces{};
    // 3000 * 1.5 = 4500 does not fit in 4000, so the height limits: 4000 / 1.5 gives 2666 across,
    // 2666 * 1.5 = 3999 down, left at 167.
    QTest::newRow("portrait photo, vertical frame") << QSize(3000, 4000) << 1.5 << Faces{} << QRect(167, 0, 2666, 3999) << Faces{};
    // 3000 * 100 / 143 = 2097.9 rounds to 2098, top at (3000 - 2098) / 2 = 451.
    QTest::newRow("square photo, 143x100") << QSize(3000, 3000) << r143 << Faces{} << QRect(0, 451, 3000, 2098) << Faces{};
    QTest::newRow("face at the top edge") << QSize(4000, 3000) << r150 << Faces{QRect(1800, 0, 200, 200)}
                                          << QRect(0, 0, 4000, 2667) << Faces{QRect(1800, 0, 200, 200)};
    // The frame drops to the bottom: 3000 - 2667 = 333.
    QTest::newRow("face at the bottom edge") << QSize(4000, 3000) << r150 << Faces{QRect(1800, 2800, 200, 200)}
                                             << QRect(0, 333, 4000, 2667) << Faces{QRect(1800, 2800, 200, 200)};
    // The centred frame (rows 167 to 2833) would already hold this face, yet the expected frame
    // moves to the top, so the face's position leads the placement.
    QTest::newRow("face near the top, room for its margin") << QSize(4000, 3000) << r150 << Faces{QRect(1800, 400, 200, 200)}
                                                            << QRect(0, 0, 4000, 2667) << Faces{QRect(1800, 400, 200, 200)};
    QTest::newRow("face in the top left corner, vertical frame") << QSize(6000, 4000) << 1.5 << Faces{QRect(0, 0, 300, 300)}
                                                                 << QRect(0, 0, 2666, 3999) << Faces{QRect(0, 0, 300, 300)};
    // The frame is pushed right to 6000 - 2666 = 3334, but its last row is 3998 while the face
    // reaches 3999, so the face is not wholly inside and is not listed as kept.
    QTest::newRow("face in the bottom right corner, vertical frame")
        << QSize(6000, 4000) << 1.5 << Faces{QRect(5700, 3700, 300, 300)} << QRect(3334, 0, 2666, 3999) << Faces{};
    // Centred on the face: its centre is 4150 and 4150 - 2666 / 2 = 2817.
    QTest::newRow("face at the right edge, centred on it") << QSize(6000, 4000) << 1.5 << Faces{QRect(4000, 1000, 300, 300)}
                                                           << QRect(2817, 0, 2666, 3999) << Faces{QRect(4000, 1000, 300, 300)};
    // The faces span 1000 to 2700, centre 1850, and 1850 - 1333 = 517.
    QTest::newRow("two faces that fit together")
        << QSize(6000, 4000) << 1.5 << Faces{QRect(1000, 500, 200, 200), QRect(2500, 2000, 200, 200)}
        << QRect(517, 0, 2666, 3999) << Faces{QRect(1000, 500, 200, 200), QRect(2500, 2000, 200, 200)};
    // The faces span 500 to 5200, wider than the 2666-pixel frame; the larger 400x400 face is
    // centred at 700, so 700 - 1333 goes negative and is held at 0.
    QTest::newRow("faces too far apart: the largest is kept")
        << QSize(6000, 4000) << 1.5 << Faces{QRect(5000, 500, 200, 200), QRect(500, 500, 400, 400)}
        << QRect(0, 0, 2666, 3999) << Faces{QRect(500, 500, 400, 400)};
    // Clipped to the photo the face lies at the bottom edge, so the frame sits at 333; the
    // unclipped rectangle reaches outside the photo, so it cannot be listed as kept.
    QTest::newRow("face partly outside the photo is clipped")
        << QSize(4000, 3000) << r150 << Faces{QRect(-100, 2900, 300, 300)} << QRect(0, 333, 4000, 2667) << Faces{};
    QTest::newRow("empty photo") << QSize(0, 0) << r150 << Faces{} << QRect() << Faces{};
    // A ratio of 0 is the free ratio, for which no automatic frame is made.
    QTest::newRow("free ratio") << QSize(4000, 3000) << 0.0 << Faces{} << QRect() << Faces{};
}

void TestAutoFrame::frame()
{
    QFETCH(QSize, photo);
    QFETCH(double, ratio);
    QFETCH(Faces, faces);
    QFETCH(QRect, expected);
    QFETCH(Faces, kept);
    const QRect got = auto_frame_rect(photo, ratio, faces);
    QCOMPARE(got, expected);
    // The empty photo and free-ratio rows stop after the exact comparison; the invariants below
    // only apply to a real frame.
    if (got.isEmpty())
        return;
    QVERIFY(QRect(QPoint(0, 0), photo).contains(got));
    QCOMPARE(got.height(), ratio_height(got.width(), ratio)); // the view takes it as it is
    // The frame must be a fixed point of clamped_rect, so clamping it to the photo changes
    // nothing.
    QCOMPARE(clamped_rect(got, ratio, QRect(QPoint(0, 0), photo)), got);
    for (const QRect& f : kept)
        QVERIFY2(got.contains(f), "a kept face is outside the frame");
}

void TestAutoFrame::orientation_data()
{
    QTest::addColumn<QSize>("photo");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("expected");
    // Five photo shapes for every format code.
    for (int code = 1; code <= format_count; ++code) {
        const QByteArray c = QByteArray::number(code);
        QTest::newRow("landscape, format " + c) << QSize(6000, 4000) << code << int(Orientation::Horizontal);
        QTest::newRow("portrait, format " + c) << QSize(3000, 4000) << code << int(Orientation::Vertical);
        QTest::newRow("landscape 4:3, format " + c) << QSize(4000, 3000) << code << int(Orientation::Horizontal);
        QTest::newRow("portrait 9:16, format " + c) << QSize(2250, 4000) << code << int(Orientation::Vertical);
        // Both frames are the print's own proportions, so they cover a square alike: across stays.
        QTest::newRow("square, format " + c) << QSize(3000, 3000) << code << int(Orientation::Horizontal);
    }
}

void TestAutoFrame::orientation()
{
    QFETCH(QSize, photo);
    QFETCH(int, code);
    QFETCH(int, expected);
    const auto chosen = auto_orientation(photo, code);
    QCOMPARE(int(chosen), expected);
    // The chosen frame covers at least as much of the photo as the other one.
    const auto other = chosen == Orientation::Horizontal ? Orientation::Vertical : Orientation::Horizontal;
    // The same geometry as the view uses, with no faces, computed for both orientations.
    const QRect a = auto_frame_rect(photo, selection_ratio(code, chosen), {});
    const QRect b = auto_frame_rect(photo, selection_ratio(code, other), {});
    // Areas are multiplied in 64 bits.
    QVERIFY(qint64(a.width()) * a.height() >= qint64(b.width()) * b.height());
}

// No application object is created; the checks are pure geometry.
QTEST_APPLESS_MAIN(TestAutoFrame)
#include "test_auto_frame.moc"
