// Faces for the automatic frame: how many of the faces pasted into photos end up inside the
// automatic frame of each format, and what detection costs against the preview decode it
// runs on. Fixtures: the OpenCV sample picture (Debian's opencv-doc), its head pasted one to
// three times near the edges and corners of camera-size photos.
// Usage: vesmark_bench_faces [photos=24]
#include "auto_frame.h"
#include "face_detect.h"
#include "formats.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {
// Noise of 0..23 over ramps across the picture, with the photo index as the seed, so each photo is
// repeatable.
QImage background(QSize size, int seed)
{
    QImage img(size, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int n = int(rng.bounded(24));
            line[x] = qRgb((x * 200 / size.width() + n) & 255, (y * 200 / size.height() + n) & 255, (90 + n) & 255);
        }
    }
    return img;
}

// Takes the list by value and sorts the copy. An empty list gives 0, and an even count gives the
// upper middle element.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int count = argc > 1 ? atoi(argv[1]) : 24;
    // A missing detector still exits with 0, so the run is not reported as a failure.
    if (!face_detect::available()) {
        std::printf("no face detector installed\n");
        return 0;
    }
    QImage sample;
    if (!sample.load(QStringLiteral("/usr/share/doc/opencv-doc/examples/data/messi5.jpg"))) {
        std::printf("opencv-doc sample missing\n");
        return 1;
    }
    const QImage big = sample.scaled(sample.size() * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QList<QRect> found = face_detect::detect(big);
    // The sample, enlarged twice, must yield exactly one face, which becomes the one pasted
    // everywhere.
    if (found.size() != 1)
        return 1;
    const QRect face = found[0];
    // Grows the face box by its own width and height on every side (three times each dimension),
    // clipped to the picture, so the head's surroundings come along.
    const QRect cut = face.adjusted(-face.width(), -face.height(), face.width(), face.height()) & big.rect();
    const QImage head_small = big.copy(cut);

    QTemporaryDir dir;
    QRandomGenerator rng(11);
    int faces_total = 0, faces_found = 0;
    int inside[format_count + 1] = {};
    QList<double> detect_ms, preview_ms;
    for (int i = 0; i < count; ++i) {
        const bool portrait = i % 2 == 1;
        const QSize size = portrait ? QSize(4000, 6000) : QSize(6000, 4000);
        QImage photo = background(size, i);
        // Faces of 8-12% of the short side, near edges and corners.
        const int heads = 1 + i % 3;
        QList<QRect> truths;
        for (int h = 0; h < heads; ++h) {
            // Scales so the pasted face is 8-12% of the short side. For example, a short side of
            // 4000 at a factor of 0.10 gives a 400-pixel-wide face.
            const double k = (0.08 + 0.04 * rng.generateDouble()) * std::min(size.width(), size.height()) / face.width();
            const QImage head = head_small.scaled(int(cut.width() * k), int(cut.height() * k), Qt::IgnoreAspectRatio,
                                                  Qt::SmoothTransformation);
            const int corner = int(rng.bounded(8));
            const int xs[3] = {0, (size.width() - head.width()) / 2, size.width() - head.width()};
            const int ys[3] = {0, (size.height() - head.height()) / 2, size.height() - head.height()};
            // Corners 0-3 are the four corners, 4 and 5 the top and bottom middles, and 6 and 7
            // the left and right middles.
            const int cx[8] = {0, 2, 0, 2, 1, 1, 0, 2}, cy[8] = {0, 0, 2, 2, 0, 2, 1, 1};
            const QPoint at(xs[cx[corner]], ys[cy[corner]]);
            QPainter(&photo).drawImage(at, head);
            // The true face box is the face's offset inside the cut, scaled by k and moved to the
            // paste point.
            truths << QRect(at + QPoint(int((face.x() - cut.x()) * k), int((face.y() - cut.y()) * k)),
                            QSize(int(face.width() * k), int(face.height() * k)));
        }
        const QString path = dir.filePath(QStringLiteral("p%1.jpg").arg(i));
        QImageWriter writer(path);
        writer.setQuality(90);
        writer.write(photo);

        // The preview as the program decodes it: DCT-scaled to about 1/4.
        QElapsedTimer t;
        t.start();
        QImageReader reader(path);
        reader.setScaledSize(size / 4);
        const QImage preview = reader.read();
        preview_ms << t.nsecsElapsed() / 1e6;
        t.start();
        const QList<QRect> faces = face_detect::detect(preview);
        detect_ms << t.nsecsElapsed() / 1e6;

        // The factor that maps preview coordinates back to the photo. For example, 6000/1500 gives
        // 4.
        const double back = double(size.width()) / preview.width();
        QList<QRect> in_photo;
        for (const QRect& f : faces)
            in_photo << QRect(int(f.x() * back), int(f.y() * back), int(f.width() * back), int(f.height() * back));
        for (const QRect& truth : truths) {
            ++faces_total;
            // A face counts as seen when some detection covers more than half its width; only the
            // width of the overlap is checked.
            const bool seen = std::any_of(in_photo.begin(), in_photo.end(),
                                          [&](const QRect& f) { return (f & truth).width() * 2 > truth.width(); });
            faces_found += seen;
            for (int code = 1; code <= format_count; ++code) {
                // For each format, the automatic frame is built from all of this photo's
                // detections. A face scores only if the frame holds its whole true box, with codes
                // 1..format_count indexing inside directly.
                const QRect frame = auto_frame_rect(size, selection_ratio(code, auto_orientation(size, code)), in_photo);
                inside[code] += frame.contains(truth);
            }
        }
    }
    std::printf("photos: %d (6000x4000 and 4000x6000, q90), faces pasted: %d, detected: %d (%.0f%%)\n", count,
                faces_total, faces_found, 100.0 * faces_found / faces_total);
    for (int code = 1; code <= format_count; ++code)
        std::printf("format %s: faces inside the automatic frame %d of %d (%.0f%%)\n",
                    qPrintable(format_row(code)->button_stem), inside[code], faces_total,
                    100.0 * inside[code] / faces_total);
    // The ratio compares the median detection time with the median preview decode it runs on.
    std::printf("per photo, median: preview decode %.1f ms, detection %.1f ms (ratio %.2f)\n", median(preview_ms),
                median(detect_ms), median(detect_ms) / median(preview_ms));
    return 0;
}
