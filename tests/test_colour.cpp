// Colours as a lab prints them: embedded profiles converted to sRGB (checked against lcms2's own
// conversion of the same stored numbers), untagged and sRGB photos untouched, transparency on
// white paper, output tagged sRGB, JPEG without chroma subsampling.
#include "colour_charts.h"
#include "crafted_files.h"
#include "formats.h"
#include "image_file.h"
#include "print_job.h"
#include "view_geometry.h"

#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace charts;

namespace {

// Where the reference takes each patch's stored numbers from: the file decoded without conversion
// (Jpeg, Heif) or the chart's own RGB, ink or grey values.
enum class Raw { Jpeg, Heif, Chart, Ink, Grey };

// The decoded image is captured by value in the lambda, so it outlives this call; the return after
// the switch covers values outside the enum.
std::function<std::array<double, 4>(int)> stored_for(Raw raw, const QByteArray& file)
{
    switch (raw) {
    case Raw::Jpeg: {
        const QImage img = raw_jpeg(file);
        return [img](int i) { return stored_rgb(img, i); };
    }
    case Raw::Heif: {
        const QImage img = raw_heif(file);
        return [img](int i) { return stored_rgb(img, i); };
    }
    case Raw::Chart:
        return chart_rgb;
    case Raw::Ink:
        return chart_ink;
    case Raw::Grey:
        return chart_grey;
    }
    return chart_rgb;
}

// Returns a null image when loading fails, dropping the metadata and the failure reason.
QImage loaded(const QByteArray& file, const QString& extension)
{
    QImage image;
    ImageMeta meta;
    LoadFailure failure = LoadFailure::None;
    if (!image_file::load_bytes(file, extension, image, meta, &failure))
        return {};
    return image;
}

// The largest difference of any red, green or blue channel over a's area, ignoring alpha; callers
// pass images of equal size.
int max_difference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

// Inclusive per-channel tolerance with alpha ignored: (253, 254, 255) is near white at tolerance
// 2.
bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

QString rgb_text(QRgb p)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(p)).arg(qGreen(p)).arg(qBlue(p));
}

// A PNG whose left half is fully transparent (its hidden colour red) and right half 50 % blue.
QImage see_through()
{
    // Built unpremultiplied (ARGB32), so the red stays stored under alpha 0 and must not leak into
    // the loaded picture.
    QImage img(64, 32, QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            img.setPixel(x, y, x < 32 ? qRgba(255, 0, 0, 0) : qRgba(0, 0, 255, 128));
    return img;
}

} // namespace

class TestColour : public QObject {
    Q_OBJECT
private slots:
    // The reference profiles are read from system packages, so their absence fails here once
    // rather than inside every row.
    void initTestCase()
    {
        // The profiles come from Debian packages named in scripts/install-deps.
        QVERIFY2(!adobe_rgb().isEmpty() && !prophoto().isEmpty() && !srgb_colord().isEmpty(), "colord-data missing");
        QVERIFY2(!cmyk().isEmpty(), "libgs-common missing");
        QVERIFY(dir_.isValid());
    }

    void charts_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QByteArray>("profile"); // what the reference converts from
        QTest::addColumn<int>("raw");
        QTest::addColumn<bool>("cmyk_data");
        QTest::addColumn<int>("input"); // the reference's input format
        // Ceiling on the mean error over the chart; the largest single error may be three times it
        // for CMYK and 3.0 otherwise.
        QTest::addColumn<double>("max_mean");

        const QImage c = chart();
        const QByteArray p3 = display_p3();
        QTest::newRow("Display P3 JPEG") << jpeg(c, p3) << "jpg" << p3 << int(Raw::Jpeg) << false << int(TYPE_RGB_DBL) << 1.0;
        QTest::newRow("Display P3 HEIC") << heic(c, p3) << "heic" << p3 << int(Raw::Heif) << false << int(TYPE_RGB_DBL) << 1.0;
        QTest::newRow("Display P3 PNG (iCCP)") << png(c, p3) << "png" << p3 << int(Raw::Chart) << false << int(TYPE_RGB_DBL) << 1.0;
        QTest::newRow("Adobe RGB JPEG with its profile") << jpeg(c, adobe_rgb()) << "jpg" << adobe_rgb() << int(Raw::Jpeg)
                                                         << false << int(TYPE_RGB_DBL) << 1.0;
        const QByteArray plain = jpeg(c, {});
        // The same untagged JPEG as the next row, told to be Adobe RGB only by its EXIF ColorSpace
        // value, so the reference still converts from the Adobe RGB profile.
        QTest::newRow("Adobe RGB JPEG by EXIF ColorSpace 2")
            << with_exif(plain, [](Exiv2::ExifData& e) { e["Exif.Photo.ColorSpace"] = uint16_t(2); }) << "jpg"
            << adobe_rgb() << int(Raw::Jpeg) << false << int(TYPE_RGB_DBL) << 1.0;
        QTest::newRow("Adobe RGB JPEG by interoperability R03") << with_exif(plain, [](Exiv2::ExifData& e) {
            e["Exif.Photo.ColorSpace"] = uint16_t(0xFFFF); // uncalibrated, as cameras write it
            e["Exif.Iop.InteroperabilityIndex"] = "R03";
        }) << "jpg" << adobe_rgb() << int(Raw::Jpeg) << false << int(TYPE_RGB_DBL) << 1.0;
        QTest::newRow("ProPhoto 16-bit TIFF") << tiff16(prophoto()) << "tif" << prophoto() << int(Raw::Chart) << false
                                              << int(TYPE_RGB_DBL) << 1.0;
        // CMYK is compared with the perceptual intent and a looser mean of 3.0, so its maximum may
        // reach 9.0.
        QTest::newRow("CMYK JPEG with its profile") << cmyk_jpeg(inks(), cmyk()) << "jpg" << cmyk() << int(Raw::Ink)
                                                    << true << int(TYPE_CMYK_DBL) << 3.0;
        QTest::newRow("grey JPEG with a gamma 2.2 profile") << grey_jpeg(grey_gamma22()) << "jpg" << grey_gamma22()
                                                            << int(Raw::Grey) << false << int(TYPE_GRAY_DBL) << 1.0;
        // gone through its profile, full cyan prints as cyan ink does, not as (0, 255, 255)
    }
    // Patch 0 of the ink chart must match lcms2's perceptual conversion within 2 and stay more
    // than 40 away from plain (0, 255, 255) in at least one channel.
    void cmyk_cyan()
    {
        const QImage image = loaded(cmyk_jpeg(inks(), cmyk()), "jpg");
        const Reference reference(cmyk(), TYPE_CMYK_DBL, INTENT_PERCEPTUAL);
        QVERIFY2(near(image.pixel(centre(0)), reference.expected_rgb(chart_ink(0)), 2), qPrintable(rgb_text(image.pixel(centre(0)))));
        QVERIFY(!near(image.pixel(centre(0)), qRgb(0, 255, 255), 40));
    }
    void charts()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, extension);
        QFETCH(QByteArray, profile);
        QFETCH(int, raw);
        QFETCH(bool, cmyk_data);
        QFETCH(int, input);
        QFETCH(double, max_mean);
        QVERIFY(!file.isEmpty());
        const QImage image = loaded(file, extension);
        QVERIFY(!image.isNull());
        // CMYK data goes through the perceptual intent, every other row through relative
        // colorimetric, matching the intents the thresholds were set for.
        const Reference reference(profile, cmsUInt32Number(input),
                                  cmyk_data ? INTENT_PERCEPTUAL : INTENT_RELATIVE_COLORIMETRIC);
        QVERIFY(reference.valid());
        const auto stored = stored_for(Raw(raw), file);
        const Errors e = chart_errors(image, reference, stored);
        QVERIFY2(e.mean <= max_mean && e.max <= (cmyk_data ? 3 * max_mean : 3.0),
                 qPrintable(QStringLiteral("mean %1 max %2 skin %3").arg(e.mean).arg(e.max).arg(e.skin)));
        // Ink and grey charts are skipped because their stored numbers are not RGB that could be
        // shown unconverted.
        if (Raw(raw) != Raw::Ink && Raw(raw) != Raw::Grey) {
            // The same numbers taken as sRGB are visibly off: the check above has teeth.
            QImage as_srgb = chart();
            // PNG and TIFF rows store the chart's pixels as they are, so the chart itself is the
            // unconverted image; JPEG and HEIF are decoded without conversion.
            if (Raw(raw) != Raw::Chart)
                as_srgb = Raw(raw) == Raw::Jpeg ? raw_jpeg(file) : raw_heif(file);
            const Errors untreated = chart_errors(as_srgb, reference, stored);
            // The unconverted image must miss by more than 1.2 on average, above the 1.0 ceiling
            // most converted rows must meet.
            QVERIFY2(untreated.mean > 1.2, qPrintable(QString::number(untreated.mean)));
        }
    }

    // sRGB, untagged and unusable descriptions leave every pixel exactly as decoded.
    void untouched_data()
    {
        QTest::addColumn<QByteArray>("file");
        // A pattern with no flat areas, so any conversion, however small, changes some pixel.
        const QImage noisy = [] {
            QImage img(64, 48, QImage::Format_RGB32);
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x)
                    img.setPixel(x, y, qRgb((x * 37) & 255, (y * 53) & 255, (x * y) & 255));
            return img;
        }();
        QTest::newRow("untagged") << jpeg(noisy, {});
        QTest::newRow("sRGB profile from colord") << jpeg(noisy, srgb_colord());
        QTest::newRow("sRGB profile made by lcms2") << jpeg(noisy, colour::srgb_icc());
        QByteArray broken = display_p3();
        broken.replace(128, 64, QByteArray(64, '\xEE')); // the tag table is garbage
        QTest::newRow("broken profile") << jpeg(noisy, broken);
        QTest::newRow("profile that is no profile") << jpeg(noisy, QByteArray(300, 'x'));
        QTest::newRow("EXIF ColorSpace 1") << with_exif(jpeg(noisy, {}), [](Exiv2::ExifData& e) {
            e["Exif.Photo.ColorSpace"] = uint16_t(1);
        });
    }
    // Loading must give exactly the decoder's raw output, pixel for pixel.
    void untouched()
    {
        QFETCH(QByteArray, file);
        const QImage image = loaded(file, "jpg");
        QVERIFY(!image.isNull());
        QCOMPARE(image, raw_jpeg(file));
    }

    void png_chunks_data()
    {
        QTest::addColumn<QByteArray>("chunks"); // inserted before IDAT
        QTest::addColumn<bool>("converted");
        // Builds a PNG chunk from 32-bit big-endian values, as gAMA and cHRM store them, scaled by
        // 100000.
        auto chunk = [](const char* type, QList<quint32> values) {
            QByteArray body;
            for (quint32 v : values)
                crafted::put_be32(body, v);
            return crafted::png_chunk(type, body);
        };
        // The sRGB chunk's single byte is the rendering intent, 0 here.
        QTest::newRow("sRGB chunk") << crafted::png_chunk("sRGB", QByteArray(1, '\0')) << false;
        // 45455 / 100000 = 0.45455, which is 1 / 2.2.
        QTest::newRow("gAMA 1/2.2 alone") << chunk("gAMA", {45455}) << false;
        // Adobe RGB's primaries and gamma 1/2.2 said in chunks
        QTest::newRow("gAMA and cHRM of Adobe RGB")
            << chunk("gAMA", {45455}) + chunk("cHRM", {31270, 32900, 64000, 33000, 21000, 71000, 15000, 6000}) << true;
        // 100000 / 100000 = 1.0, a linear gamma, which must be converted.
        QTest::newRow("gAMA 1.0 (linear)") << chunk("gAMA", {100000}) << true;
    }
    void png_chunks()
    {
        QFETCH(QByteArray, chunks);
        QFETCH(bool, converted);
        QByteArray file = png(chart(), {});
        // IDAT's type is preceded by its 4-byte length, so the new chunks go before that length;
        // if IDAT were missing, indexOf would return -1 and the check below would fail.
        const qsizetype idat = file.indexOf("IDAT") - 4;
        QVERIFY(idat > 0);
        file.insert(idat, chunks);
        const QImage image = loaded(file, "png");
        QVERIFY(!image.isNull());
        const int differs = max_difference(image, chart());
        // Converted rows must differ by more than 3 somewhere; the others must be identical to the
        // chart.
        QVERIFY2(converted ? differs > 3 : differs == 0, qPrintable(QString::number(differs)));
    }

    // The screen shows what will print: the preview is converted like the whole picture.
    void preview_converted()
    {
        const QByteArray file = jpeg(chart(), display_p3());
        const QString path = dir_.filePath("p3.jpg");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(file) == file.size());
        f.close();
        QImage preview, whole;
        QSize full;
        ImageMeta meta;
        // The bound of 4000x4000 lets the preview keep its full size, so it can be compared pixel
        // for pixel with the whole picture.
        QVERIFY(image_file::load_preview(path, QSize(4000, 4000), preview, full, meta, false));
        QVERIFY(image_file::load(path, whole, meta));
        QCOMPARE(preview, whole);
        // Guards against both loads being equal only because neither converted.
        QVERIFY(max_difference(whole, raw_jpeg(file)) > 3);
    }

    // Paper is white: transparency never prints black or shows the colour hidden under it.
    void white_paper_data()
    {
        // "print" and "preview" choose a route; the other values are file names to save to and
        // read back.
        QTest::addColumn<QString>("path"); // where the picture goes
        QTest::newRow("print (sheet and export)") << "print";
        QTest::newRow("JPEG export") << "out.jpg";
        QTest::newRow("BMP") << "out.bmp";
        QTest::newRow("preview") << "preview";
    }
    void white_paper()
    {
        QFETCH(QString, path);
        const QString source = dir_.filePath("alpha.png");
        QVERIFY(see_through().save(source));
        QImage picture;
        ImageMeta meta;
        if (path == "preview") {
            QSize full;
            QVERIFY(image_file::load_preview(source, QSize(1000, 1000), picture, full, meta, false));
        } else {
            QVERIFY(image_file::load(source, picture, meta));
            QVERIFY(picture.hasAlphaChannel()); // the picture itself keeps its transparency
            if (path == "print") {
                // Format code 1 resizes to print size, so the result is scaled back so the sample
                // points fall on the same halves.
                picture = make_print(picture, 1, QString(), std::nullopt);
                picture = picture.scaled(64, 32); // back to the fixture's layout
            } else {
                QVERIFY(image_file::save(dir_.filePath(path), picture, meta));
                QVERIFY(image_file::load(dir_.filePath(path), picture, meta));
            }
        }
        QVERIFY(!picture.hasAlphaChannel());
        // Sample points well inside each half: x 8 in the transparent half, x 56 in the half-blue
        // one.
        const QRgb clear = picture.pixel(8, 16), half = picture.pixel(56, 16);
        QVERIFY2(near(clear, qRgb(255, 255, 255), 2), qPrintable(rgb_text(clear)));
        // Blue at alpha 128 over white: red and green are 255 * 127 / 255 = 127, blue stays 255.
        QVERIFY2(near(half, qRgb(127, 127, 255), 2), qPrintable(rgb_text(half)));
    }

    // What is written says sRGB: an ICC profile in JPEG, PNG and TIFF, EXIF ColorSpace 1 in
    // JPEG, an sRGB output intent in PDF.
    void tagged_output_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::newRow("jpg") << "jpg";
        QTest::newRow("png") << "png";
        QTest::newRow("tif") << "tif";
        QTest::newRow("pdf") << "pdf";
    }
    void tagged_output()
    {
        QFETCH(QString, extension);
        const QString path = dir_.filePath("tagged." + extension);
        ImageMeta meta;
        // EXIF present, so the JPEG route writes an EXIF block in which ColorSpace can be checked.
        meta.has_exif = true;
        meta.exif_datetime = "2016:07:15 10:00:00";
        meta.dpi_x = meta.dpi_y = 300;
        QVERIFY(image_file::save(path, chart(), meta));
        const QByteArray written = file_bytes(path);
        if (extension == "pdf") {
            QVERIFY(written.contains("/OutputIntents"));
            QVERIFY(written.contains("/DestOutputProfile"));
            return;
        }
        if (extension == "jpg") {
            QImage unused;
            const jpeg_decode::Result r = jpeg_decode::decode(reinterpret_cast<const uchar*>(written.constData()),
                                                              size_t(written.size()), 1, 1 << 28, unused);
            // The embedded ICC must be byte-identical to the sRGB profile the program produces.
            QCOMPARE(r.icc, colour::srgb_icc());
            auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(written.constData()),
                                                   long(written.size()));
            image->readMetadata();
            const auto it = image->exifData().findKey(Exiv2::ExifKey("Exif.Photo.ColorSpace"));
            QVERIFY(it != image->exifData().end());
            QCOMPARE(it->toLong(0), 1L);
        }
        QImageReader reader(path);
        const QImage back = reader.read();
        QVERIFY(!back.isNull());
        const QColorSpace space = back.colorSpace();
        QVERIFY(space.isValid());
        QCOMPARE(space.primaries(), QColorSpace::Primaries::SRgb);
        // Qt's own reader, independent of the program's loader, must find that same sRGB profile.
        QCOMPARE(space.iccProfile(), colour::srgb_icc());
        // and a file read back in is not converted again
        QImage again;
        QVERIFY(image_file::load(path, again, meta));
        // A JPEG round trip may move a channel by 1; the lossless formats must come back exactly.
        QCOMPARE(max_difference(again, chart()), extension == "jpg" ? 1 : 0);
    }

    // Sheets and prints keep every chroma sample: the yellow stamp on dark does not smear.
    void jpeg_full_chroma()
    {
        const QString path = dir_.filePath("chroma.jpg");
        // Two-pixel columns alternating yellow and dark blue, which chroma subsampling would blur
        // together.
        QImage stripes(64, 64, QImage::Format_RGB32);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                stripes.setPixel(x, y, (x / 2) % 2 ? qRgb(255, 255, 0) : qRgb(20, 20, 60));
        QVERIFY(image_file::save(path, stripes, ImageMeta()));
        const QByteArray written = file_bytes(path);
        // Sampling 1x1 for each of the three components means no chroma subsampling (4:4:4).
        const QList<QPair<int, int>> one_by_one = {{1, 1}, {1, 1}, {1, 1}};
        QCOMPARE(jpeg_encode::sampling_factors(written), one_by_one);
        QImage back;
        ImageMeta meta;
        QVERIFY(image_file::load(path, back, meta));
        // The colours may move by at most 8 per channel after encoding, far less than smeared
        // chroma would cause.
        QVERIFY2(max_difference(back, stripes) <= 8, qPrintable(QString::number(max_difference(back, stripes))));
    }

    // A frame of the print's own proportions: a crop becomes its print by one factor across and
    // down (to 0.1 %), and a crop of exactly the print's size is copied.
    void one_factor_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("orientation");
        for (int code = 1; code <= format_count; ++code)
            for (int o = 0; o < 2; ++o)
                QTest::addRow("format %d %s", code, o ? "vertical" : "horizontal") << code << o;
    }
    void one_factor()
    {
        QFETCH(int, code);
        QFETCH(int, orientation);
        // Height over width for this format in this orientation.
        const double ratio = selection_ratio(code, Orientation(orientation));
        // frames from small to a whole 50 MP sensor, the short side at least 600 pixels
        for (int across = 600; across <= 8700; across += 37) {
            const QSize crop(across, ratio_height(across, ratio));
            // For example, at ratio 100/150 a width of 600 gives a height of 400, so widths are
            // skipped until the height reaches 600.
            if (std::min(crop.width(), crop.height()) < 600)
                continue;
            const QSize print = print_size_for(crop, code);
            const double sx = double(print.width()) / crop.width(), sy = double(print.height()) / crop.height();
            // Scale factors across and down may differ by at most 0.1 %.
            QVERIFY2(std::abs(sx / sy - 1) <= 0.001, qPrintable(QStringLiteral("%1 x %2: %3").arg(crop.width())
                                                                      .arg(crop.height()).arg(sx / sy - 1)));
        }
        // The size print_size_for returns for a tiny 2x1 crop, turned upright for the vertical
        // frame, is used as a crop of exactly the print's size, and it must itself keep the
        // format's ratio.
        const QSize exact = print_size_for(QSize(2, 1), code);
        const QSize size = orientation ? exact.transposed() : exact;
        QCOMPARE(ratio_height(size.width(), ratio), size.height());
        QImage photo(size, QImage::Format_RGB32);
        // A varied pattern, so any resampling or colour change would show in the comparison.
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, qRgb(x & 255, y & 255, (x ^ y) & 255));
        QCOMPARE(make_print(photo, code, QString(), std::nullopt), photo);
    }

private:
    QTemporaryDir dir_;
};

// Creates the application object these tests run under.
QTEST_MAIN(TestColour)
#include "test_colour.moc"
