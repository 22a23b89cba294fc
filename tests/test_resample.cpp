// The print filter: Lanczos 3 weights, flat areas kept exactly, no moiré from fine detail,
// transparency filtered without dark fringes.
#include "resample.h"
#include "resample_kernel.h"
#include "zone_plate.h"

#include <QtTest>

#include <cmath>
#include <numeric>

class TestResample : public QObject {
    Q_OBJECT
private slots:
    void kernel_values_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("value");
        QTest::newRow("centre") << 0.0 << 1.0;
        QTest::newRow("first zero") << 1.0 << 0.0;
        QTest::newRow("second zero") << 2.0 << 0.0;
        QTest::newRow("edge") << 3.0 << 0.0;
        QTest::newRow("outside") << 4.5 << 0.0;
        // 3 sin(pi/2) sin(pi/6) / (pi/2)^2
        QTest::newRow("half") << 0.5 << 6.0 / (M_PI * M_PI);
        // The kernel is even, so -0.5 must give the same weight.
        QTest::newRow("half, negative side") << -0.5 << 6.0 / (M_PI * M_PI);
        // 3 sin(3pi/2) sin(pi/2) / (3pi/2)^2: the first negative lobe
        QTest::newRow("one and a half") << 1.5 << -3.0 / (2.25 * M_PI * M_PI);
    }
    void kernel_values()
    {
        QFETCH(double, x);
        QFETCH(double, value);
        // The tolerance is 1e-9, and on failure the message shows the value actually returned.
        QVERIFY2(std::abs(lanczos3(x) - value) < 1e-9, qPrintable(QString::number(lanczos3(x))));
    }

    void taps_data()
    {
        QTest::addColumn<int>("in");
        QTest::addColumn<int>("out");
        QTest::addColumn<int>("taps"); // the widest
        // The rows fit 2·ceil(3·max(1, in/out)) + 1. Here 3 × 3.386 = 10.16 rounds up to 11 per
        // side, giving 23. From 50 to 1 it gives 2 × 150 + 1 = 301.
        QTest::newRow("6000 to 1772: widened 3.39 times") << 6000 << 1772 << 23;
        QTest::newRow("halving") << 1000 << 500 << 13;
        QTest::newRow("enlarging: three lobes each side") << 800 << 1772 << 7;
        QTest::newRow("same size") << 100 << 100 << 7;
        QTest::newRow("one pixel out") << 50 << 1 << 301;
    }
    void taps()
    {
        QFETCH(int, in);
        QFETCH(int, out);
        QFETCH(int, taps);
        const ResampleTaps t = resample_taps(in, out);
        QCOMPARE(t.taps, taps);
        QCOMPARE(int(t.first.size()), out);
        for (int o = 0; o < out; ++o) {
            // Weights are stored as one row of t.taps values per output pixel.
            const float* w = &t.weights[size_t(o) * size_t(t.taps)];
            const double sum = std::accumulate(w, w + t.taps, 0.0);
            // Each row must sum to 1 within 1e-5, which is what lets flat areas keep their level.
            QVERIFY2(std::abs(sum - 1) < 1e-5, qPrintable(QStringLiteral("%1: %2").arg(o).arg(sum)));
            QVERIFY(t.first[size_t(o)] >= 0);
            // Zero weights may run past the source, but every non-zero weight must fall on a real
            // source pixel.
            for (int k = 0; k < t.taps; ++k)
                if (w[k] != 0)
                    QVERIFY(t.first[size_t(o)] + k < in);
        }
        // Mirror symmetry: the first output and the last see the picture's edges alike.
        if (out > 1 && in > t.taps) {
            // This compares how many non-zero weights the first and last rows have. It is only
            // checked when there are several outputs and the source is wider than one window.
            const float* a = &t.weights[0];
            const float* b = &t.weights[size_t(out - 1) * size_t(t.taps)];
            const int na = int(std::count_if(a, a + t.taps, [](float v) { return v != 0; }));
            const int nb = int(std::count_if(b, b + t.taps, [](float v) { return v != 0; }));
            QCOMPARE(na, nb);
        }
    }

    // Every level of a flat area comes back as it was, reducing and enlarging.
    void flat_kept_data()
    {
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        QTest::newRow("reduce 3.4x") << QSize(340, 170) << QSize(100, 50);
        QTest::newRow("enlarge 2.2x") << QSize(80, 40) << QSize(177, 88);
        QTest::newRow("across only") << QSize(300, 20) << QSize(120, 20);
    }
    void flat_kept()
    {
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        // All 256 levels are tried, and the three channels are given different values so that a
        // crossed or rounded channel shows up.
        for (int level = 0; level < 256; level += 1) {
            QImage flat(from, QImage::Format_RGB32);
            flat.fill(qRgb(level, 255 - level, (level * 7) & 255));
            const QImage out = resample::to_size(flat, to);
            QCOMPARE(out.size(), to);
            QCOMPARE(out.format(), QImage::Format_RGB32);
            // Every seventh row and fifth column is sampled and must equal the source exactly, not
            // within a tolerance.
            for (int y = 0; y < to.height(); y += 7)
                for (int x = 0; x < to.width(); x += 5)
                    QCOMPARE(out.pixel(x, y), flat.pixel(0, 0));
        }
    }

    // A zone plate reduced to print size: what it cannot hold averages out instead of folding
    // back as false rings. Qt's smooth scaling (an area average) shows the difference.
    void no_moire_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("reduced");
        QTest::newRow("3.4x, like 24 MP to 150x100") << 2040 << 600;
        QTest::newRow("2.5x, like 24 MP to 200x140") << 1500 << 600;
        QTest::newRow("5x, like 50 MP to 150x100") << 3000 << 600;
    }
    void no_moire()
    {
        QFETCH(int, side);
        QFETCH(int, reduced);
        const QImage plate = zone_plate::make(side);
        // Both results are measured the same way, and the condition below treats a lower residual
        // as less false pattern.
        const double ours = zone_plate::residual(resample::to_size(plate, QSize(reduced, reduced)), side);
        const double area = zone_plate::residual(
            plate.scaled(reduced, reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), side);
        // The Lanczos result must stay at or below 10 and under 60% of the area-average result.
        QVERIFY2(ours <= 10 && ours < area * 0.6,
                 qPrintable(QStringLiteral("Lanczos %1, area average %2").arg(ours).arg(area)));
    }

    // Fine gratings of 2 to 5 pixels reduced 3.4 times: an even grey, not stripes.
    void gratings_data()
    {
        QTest::addColumn<int>("period");
        for (int p = 2; p <= 5; ++p)
            QTest::addRow("%d px", p) << p;
    }
    void gratings()
    {
        QFETCH(int, period);
        QImage grating(1020, 340, QImage::Format_RGB32);
        for (int y = 0; y < grating.height(); ++y)
            for (int x = 0; x < grating.width(); ++x) {
                // This is a cosine grating from 0 to 255 with the given period. At period 2 it
                // alternates between 255 and 0.
                const int v = int(std::lround(127.5 + 127.5 * std::cos(2 * M_PI * x / period)));
                grating.setPixel(x, y, qRgb(v, v, v));
            }
        const QImage out = resample::to_size(grating, QSize(300, 100));
        double sum = 0, sum2 = 0;
        int n = 0;
        // One middle row is read, skipping 10 columns at each edge.
        for (int x = 10; x < 290; ++x) {
            const double v = qGreen(out.pixel(x, 50));
            sum += v;
            sum2 += v * v;
            ++n;
        }
        // This is the population standard deviation. max() keeps rounding from producing the
        // square root of a tiny negative number.
        const double stddev = std::sqrt(std::max(0.0, sum2 / n - (sum / n) * (sum / n)));
        QVERIFY2(stddev <= 5, qPrintable(QString::number(stddev)));
    }

    // Transparent pixels carry no colour into their neighbours: the edge of an opaque red area
    // next to transparent black stays red, only less opaque.
    void alpha_edges()
    {
        QImage picture(100, 40, QImage::Format_ARGB32);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 100; ++x)
                picture.setPixel(x, y, x < 50 ? qRgba(220, 30, 30, 255) : qRgba(0, 0, 0, 0));
        const QImage out = resample::to_size(picture, QSize(30, 12));
        QCOMPARE(out.format(), QImage::Format_ARGB32);
        const QRgb edge = out.pixel(14, 6); // its centre falls 1.7 source pixels inside the red
        // The filter window reaches into the transparent half, so alpha drops but must not fall to
        // either extreme.
        QVERIFY2(qAlpha(edge) > 40 && qAlpha(edge) < 250, qPrintable(QString::number(qAlpha(edge))));
        // Red must stay within 3 of 220 and green must not rise above 33, so the transparent black
        // must not darken the colour.
        QVERIFY2(std::abs(qRed(edge) - 220) <= 3 && qGreen(edge) <= 33,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(qRed(edge)).arg(qGreen(edge)).arg(qBlue(edge))));
        // Column 2 is far from the boundary at source column 50 and must come out exactly opaque
        // red.
        QCOMPARE(out.pixel(2, 6), qRgba(220, 30, 30, 255));
        // Column 28 lies wholly in the transparent part.
        QCOMPARE(qAlpha(out.pixel(28, 6)), 0);
    }

    void same_size_is_the_picture()
    {
        QImage picture(30, 20, QImage::Format_RGB32);
        picture.fill(Qt::green);
        // At the same size the result must share the input's pixel buffer.
        QCOMPARE(resample::to_size(picture, picture.size()).constBits(), picture.constBits());
        // A null image, or a target with a zero side, must give a null result.
        QVERIFY(resample::to_size(QImage(), QSize(10, 10)).isNull());
        QVERIFY(resample::to_size(picture, QSize(0, 10)).isNull());
    }
};

QTEST_MAIN(TestResample)
#include "test_resample.moc"
