// Colour and filter figures for prints:
//
//   vesmark_bench_colour            all of them, in one run:
//   - CIEDE2000 of 24-patch charts with embedded profiles against lcms2's own conversion of the
//     same stored numbers (float, relative colorimetric with black point compensation; perceptual
//     for CMYK), before (the numbers taken as sRGB, CMYK by the plain formula) and after;
//   - the zone plate's residual aliasing (std, 8-bit levels, in the band 1.3-2x the reduced
//     Nyquist limit), area average (Qt's smooth scaling) against the print filter;
//   - the full render (decode, colour, whole picture) of a 24 MP Display P3 JPEG against the
//     same photo untagged, median of runs taken in turn.
//   vesmark_bench_colour shots DIR  pictures to look at: a Display P3 photo before and after side
//                                   by side, the zone plate reduced both ways side by side.
#include "colour_charts.h"
#include "image_file.h"
#include "resample.h"
#include "zone_plate.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>

#include <cstdio>

using namespace charts;

namespace {

// Runs the program's own loader on bytes held in memory, with the extension naming the format, and
// drops the metadata it fills. The image starts null, so a load that leaves it untouched comes
// back as a null image.
QImage decoded(const QByteArray& file, const char* extension)
{
    QImage image;
    ImageMeta meta;
    image_file::load_bytes(file, QString::fromLatin1(extension), image, meta);
    return image;
}

// Prints one row per case, with the before and after triples side by side. Fixed widths and a
// 34-character left-aligned name keep rows from different cases in the same columns.
void report(const char* name, const Errors& before, const Errors& after)
{
    std::printf("%-34s before mean %5.2f max %5.2f skin %5.2f | after mean %5.2f max %5.2f skin %5.2f\n", name,
                before.mean, before.max, before.skin, after.mean, after.max, after.skin);
}

// Each case builds an lcms2 Reference from the profile that belongs to the file and scores two
// pictures against it with chart_errors. The "before" picture has the stored numbers read as they
// are. The "after" picture comes from the program's loader. Both are compared with the same
// expected colours, so the gap between the two triples is the loader's colour handling alone.
void charts_figures()
{
    const QImage c = chart();
    const QByteArray p3 = display_p3();
    struct Case {
        const char* name;
        QByteArray file;
        const char* extension;
        QByteArray profile;
        cmsUInt32Number input;
        bool heif;
    };
    // The chart encoded with an empty profile. It serves as the base of the EXIF case and as the
    // untagged control.
    const QByteArray plain = jpeg(c, {});
    // The EXIF case carries no embedded profile, only the ColorSpace tag, yet it is scored against
    // the Adobe RGB profile. Its "after" figure therefore shows whether the loader acts on the
    // tag. The control uses the sRGB reference, so its row is the baseline for the rest.
    const QList<Case> rgb = {
        {"Display P3 JPEG", jpeg(c, p3), "jpg", p3, TYPE_RGB_DBL, false},
        {"Display P3 HEIC", heic(c, p3), "heic", p3, TYPE_RGB_DBL, true},
        {"Adobe RGB JPEG (profile)", jpeg(c, adobe_rgb()), "jpg", adobe_rgb(), TYPE_RGB_DBL, false},
        {"Adobe RGB JPEG (EXIF ColorSpace 2)",
         with_exif(plain, [](Exiv2::ExifData& e) { e["Exif.Photo.ColorSpace"] = uint16_t(2); }), "jpg", adobe_rgb(),
         TYPE_RGB_DBL, false},
        {"untagged sRGB (control)", plain, "jpg", srgb_colord(), TYPE_RGB_DBL, false},
    };
    for (const Case& k : rgb) {
        const Reference reference(k.profile, k.input, INTENT_RELATIVE_COLORIMETRIC);
        const QImage raw = k.heif ? raw_heif(k.file) : raw_jpeg(k.file);
        // Reads patch i's numbers from the raw decode, which are what the file stores. The
        // reference converts these numbers to get the expected colour for both the before and the
        // after picture.
        const auto stored = [&](int i) { return stored_rgb(raw, i); };
        report(k.name, chart_errors(raw, reference, stored), chart_errors(decoded(k.file, k.extension), reference, stored));
    }
    {
        // For the 16-bit TIFF, the "before" picture is chart() itself, its numbers taken as sRGB.
        // chart_rgb supplies the numbers the reference converts.
        const QByteArray file = tiff16(prophoto());
        const Reference reference(prophoto(), TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC);
        report("ProPhoto 16-bit TIFF", chart_errors(chart(), reference, chart_rgb),
               chart_errors(decoded(file, "tif"), reference, chart_rgb));
    }
    {
        // The grey rows differ only in the profile: the same grey chart is saved without one for
        // "before" and with the gamma 2.2 profile for "after".
        const Reference reference(grey_gamma22(), TYPE_GRAY_DBL, INTENT_RELATIVE_COLORIMETRIC);
        report("grey JPEG, gamma 2.2 grey profile", chart_errors(decoded(grey_jpeg({}), "jpg"), reference, chart_grey),
               chart_errors(decoded(grey_jpeg(grey_gamma22()), "jpg"), reference, chart_grey));
    }
    {
        // CMYK is referenced with the perceptual intent, unlike the relative colorimetric intent
        // of the other cases.
        const Reference reference(cmyk(), TYPE_CMYK_DBL, INTENT_PERCEPTUAL);
        const QImage before = decoded(cmyk_jpeg(inks(), {}), "jpg"); // no profile: the plain formula
        const QImage after = decoded(cmyk_jpeg(inks(), cmyk()), "jpg");
        report("CMYK JPEG (ghostscript default_cmyk)", chart_errors(before, reference, chart_ink),
               chart_errors(after, reference, chart_ink));
        // Takes the centre pixel of patch 0, which the output line reports as 100% cyan. It prints
        // the raw RGB values of the plain-formula picture and the profiled picture.
        const QRgb cyan_before = before.pixel(centre(0)), cyan_after = after.pixel(centre(0));
        std::printf("  cyan 100%%: before (%d, %d, %d), after (%d, %d, %d)\n", qRed(cyan_before), qGreen(cyan_before),
                    qBlue(cyan_before), qRed(cyan_after), qGreen(cyan_after), qBlue(cyan_after));
    }
}

// Reduces three plate sizes to 600x600 (factors 3.4, 2.5 and 5). The source side is passed to
// residual so the measured band is placed relative to the reduction. Qt's smooth scaling is
// compared with resample::to_size, which the output labels Lanczos 3 in linear light.
void zone_plate_figures()
{
    for (int side : {2040, 1500, 3000}) {
        const QImage plate = zone_plate::make(side);
        const QSize out(600, 600);
        const double area =
            zone_plate::residual(plate.scaled(out, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), side);
        const double lanczos = zone_plate::residual(resample::to_size(plate, out), side);
        std::printf("zone plate %d -> 600 (%.1fx): residual std area average %.1f, Lanczos 3 linear light %.1f\n", side,
                    side / 600.0, area, lanczos);
    }
}

// Uses a fixed seed of 5, so every run encodes identical pixels. Noise of 0..23 is added to slow
// ramps and each channel wraps with &255. For example, at x=6000 the red term is 250 plus up to
// 23, which wraps to as little as 17.
QImage camera_like(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(5);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int n = int(rng.bounded(24));
            line[x] = qRgb((x / 24 + n) & 255, (y / 16 + n) & 255, ((x + y) / 40 + n) & 255);
        }
    }
    return img;
}

// Writes the same photo twice with quality 92 and 300 dpi, the only difference being the Display
// P3 profile. The files sit in a fixed folder under the system temp directory and are overwritten
// on each run.
void render_figures(int runs)
{
    const QString folder = QDir::temp().filePath(QStringLiteral("vesmark_bench_colour"));
    QDir().mkpath(folder);
    const QImage photo = camera_like(6000, 4000);
    const QString tagged = folder + QStringLiteral("/p3.jpg"), untagged = folder + QStringLiteral("/untagged.jpg");
    for (const auto& [path, icc] : {std::pair{tagged, display_p3()}, std::pair{untagged, QByteArray()}}) {
        QByteArray bytes;
        jpeg_encode::encode(photo, 92, 300, 300, icc, bytes);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    // Times a load_part of the whole 6000x4000 rectangle in milliseconds, wall time. The decoded
    // picture is thrown away.
    auto time = [](const QString& path) {
        QElapsedTimer clock;
        clock.start();
        QImage picture;
        QSize whole;
        image_file::load_part(path, QRect(0, 0, 6000, 4000), picture, whole);
        return clock.nsecsElapsed() / 1e6;
    };
    QList<double> p3, plain;
    // The result of this first load is discarded, so its one-off cost stays out of the medians.
    time(tagged); // lcms2's transform is made once per profile
    // Tagged and untagged loads alternate, so any drift in machine speed falls on both series
    // alike.
    for (int i = 0; i < runs; ++i) {
        p3 << time(tagged);
        plain << time(untagged);
    }
    std::sort(p3.begin(), p3.end());
    std::sort(plain.begin(), plain.end());
    // Takes the middle element after sorting, the upper one for an even count. For example, 9 runs
    // give index 4; main never asks for fewer than 3.
    const double a = p3[p3.size() / 2], b = plain[plain.size() / 2];
    std::printf("full render 24 MP: Display P3 %.0f ms, untagged %.0f ms (medians of %d), ratio %.3f\n", a, b, runs,
                a / b);
}

// Something like a phone photo: sky, foliage, a face's tones, saturated flowers.
QImage phone_like(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient sky(0, 0, 0, h * 0.55);
    sky.setColorAt(0, QColor(40, 110, 215));
    sky.setColorAt(1, QColor(150, 200, 240));
    // The sky fills the top 55% and the grass runs from there down. The grass rectangle's height
    // of h reaches past the image and is clipped.
    p.fillRect(QRect(0, 0, w, h * 0.55), sky);
    QLinearGradient grass(0, h * 0.55, 0, h);
    grass.setColorAt(0, QColor(70, 160, 50));
    grass.setColorAt(1, QColor(20, 90, 30));
    p.fillRect(QRect(0, h * 0.55, w, h), grass);
    p.setPen(Qt::NoPen);
    const QColor flowers[] = {QColor(230, 20, 60), QColor(250, 200, 0), QColor(200, 40, 200), QColor(255, 110, 0)};
    // Places 28 flowers, their colours cycling through four. Positions come from (i*37)%100 and
    // (i*53)%100, spread across 5-95% of the width and 65-95% of the height. For example, i=1
    // lands at 0.383w, 0.809h with radius w/40.
    for (int i = 0; i < 28; ++i) {
        p.setBrush(flowers[i % 4]);
        p.drawEllipse(QPointF(w * (0.05 + 0.9 * ((i * 37) % 100) / 100.0), h * (0.65 + 0.3 * ((i * 53) % 100) / 100.0)),
                      w / 40.0, w / 40.0);
    }
    // a face: skin in light and shade
    QRadialGradient face(QPointF(w * 0.5, h * 0.4), w * 0.12);
    face.setColorAt(0, QColor(232, 185, 160));
    face.setColorAt(0.7, QColor(200, 145, 118));
    face.setColorAt(1, QColor(150, 100, 80));
    p.setBrush(face);
    // The face ellipse has radii 0.11w and 0.2h, inside a gradient whose radius is 0.12w.
    p.drawEllipse(QPointF(w * 0.5, h * 0.4), w * 0.11, h * 0.2);
    p.end();
    return img;
}

// Saves two comparison PNGs, each with a 40-pixel caption band and a 20-pixel gap between halves.
// The photo pair sets the raw decode of a P3-tagged JPEG, its numbers shown unconverted, beside
// the program loader's result.
void shots(const QString& folder)
{
    QDir().mkpath(folder);
    const QImage photo = phone_like(900, 600);
    const QByteArray file = jpeg(photo, display_p3());
    const QImage before = raw_jpeg(file), after = decoded(file, "jpg");
    QImage side(before.width() * 2 + 20, before.height() + 40, QImage::Format_RGB32);
    side.fill(Qt::white);
    QPainter p(&side);
    p.drawImage(0, 40, before);
    p.drawImage(before.width() + 20, 40, after);
    p.setPen(Qt::black);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
    p.drawText(QRect(0, 0, before.width(), 40), Qt::AlignCenter, QStringLiteral("до: числа P3 как sRGB"));
    p.drawText(QRect(before.width() + 20, 0, after.width(), 40), Qt::AlignCenter,
               QStringLiteral("после: преобразовано в sRGB"));
    p.end();
    side.save(folder + QStringLiteral("/p3_photo_before_after.png"));

    const QImage plate = zone_plate::make(2040);
    const QImage area = plate.scaled(600, 600, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage lanczos = resample::to_size(plate, QSize(600, 600));
    // The canvas is 1220x640: two 600-pixel images plus the 20-pixel gap, and 600 high plus the
    // 40-pixel caption.
    QImage both(1220, 640, QImage::Format_RGB32);
    both.fill(Qt::white);
    QPainter q(&both);
    q.drawImage(0, 40, area);
    q.drawImage(620, 40, lanczos);
    q.setPen(Qt::black);
    q.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
    q.drawText(QRect(0, 0, 600, 40), Qt::AlignCenter, QStringLiteral("усреднение (было)"));
    q.drawText(QRect(620, 0, 600, 40), Qt::AlignCenter, QStringLiteral("Ланцош 3, линейный свет (стало)"));
    q.end();
    both.save(folder + QStringLiteral("/zone_plate_2040_to_600.png"));
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    // "shots" needs a folder argument too. "shots" alone falls through and is read as a run count
    // of 0, which becomes 3.
    if (argc > 2 && QString::fromLatin1(argv[1]) == QLatin1String("shots")) {
        shots(QString::fromLocal8Bit(argv[2]));
        return 0;
    }
    charts_figures();
    zone_plate_figures();
    // The run count is clamped to at least 3, so non-numeric input (read as 0) gives 3. With no
    // argument it is 9.
    render_figures(argc > 1 ? std::max(3, QString::fromLatin1(argv[1]).toInt()) : 9);
    return 0;
}
