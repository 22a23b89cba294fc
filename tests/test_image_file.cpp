// The image file layer: round trips through every save type, resolution, EXIF, orientation,
// bad files and failed saves.
#include "image_file.h"

#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

// How round_trip compares the loaded picture with the saved one: Exact means pixel for pixel,
// Lossy means the mean channel difference stays within the row's tolerance, Grey means one grey
// level close to the colour's linear-light luminance, and Mono means pure black or white chosen by
// qGray against 128.
enum class Check { Exact, Lossy, Grey, Mono };

// Blocks of six colours whose grey values all lie far from the black/white threshold.
const QRgb palette[] = {qRgb(255, 255, 255), qRgb(0, 0, 0),      qRgb(200, 30, 30),
                        qRgb(30, 60, 220),   qRgb(250, 230, 60), qRgb(60, 220, 230)};

// Blocks are 16 x 16 pixels, and the palette index steps by one per block to the right and by two
// per block down, modulo 6, so neighbouring blocks differ along both axes; for example, pixel (20,
// 40) lies in block (1, 2) and gets palette[1 + 4] = palette[5].
QImage block_image(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, palette[(x / 16 + 2 * (y / 16)) % 6]);
    return img;
}

// Something like a photo: smooth colour with noise, so that JPEG scan data is large.
QImage noisy_image(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    // The fixed seed 7 makes the noise, and so every JPEG built from it, the same on each run,
    // which matters where bad_files_data checks the size and cuts the file at fixed fractions.
    QRandomGenerator rg(7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int n = int(rg.bounded(40));
            // The noise n is 0..39 and each channel is masked with & 255, so the gradients wrap
            // around instead of clipping; for example, x = 250 with n = 10 gives red 4.
            img.setPixel(x, y, qRgb((x + n) & 255, (y + n) & 255, (x * y / 64 + n) & 255));
        }
    return img;
}

// Grey of a colour as light adds up: luminance (ICC D50 weights) of the linear sRGB values, back
// in sRGB.
int srgb_luminance(QRgb c)
{
    // The sRGB decoding curve: linear below 0.04045, a 2.4 power above it.
    auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    // The three weights add up to exactly 1.0, so white gives y = 1 and black gives y = 0.
    const double y = 0.2225 * linear(qRed(c)) + 0.7169 * linear(qGreen(c)) + 0.0606 * linear(qBlue(c));
    // Encodes back to sRGB so the result compares directly with an 8-bit grey; y = 1 gives 1.055 -
    // 0.055 = 1, which is 255, and blue-ish (30, 60, 220) comes out at about 79.
    const double s = y <= 0.0031308 ? 12.92 * y : 1.055 * std::pow(y, 1 / 2.4) - 0.055;
    return int(std::lround(s * 255));
}

// Adds the absolute red, green and blue differences over every pixel of a and divides by three
// times the pixel count, so 0 means identical and 255 means every channel fully inverted; alpha is
// ignored, and b must be at least as large as a because only a's size is walked.
double mean_channel_difference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

QByteArray file_bytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool write_bytes(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // True only when every byte was written; WriteOnly truncates an existing file first.
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Encodes with Qt's own JPEG writer at quality 95 into memory, without image_file, so tests get a
// JPEG without EXIF whose bytes they can patch before writing it out; a failed encode gives an
// empty array.
QByteArray plain_jpeg(const QImage& image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    return writer.write(image) ? data : QByteArray();
}

Exiv2::ExifData exif_of(const QString& path)
{
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    // readMetadata must run before exifData, or the returned block is empty.
    image->readMetadata();
    return image->exifData();
}

// Returns the "<absent>" marker for a missing key, so a missing tag can be told apart from one
// whose value is empty.
QString exif_text(const Exiv2::ExifData& exif, const char* key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end())
        return QStringLiteral("<absent>");
    std::string s = it->toString();
    // Exiv2's text of an ASCII value can keep its NUL terminators; they are stripped so the text
    // compares equal to a plain QString date.
    while (!s.empty() && s.back() == '\0')
        s.pop_back();
    return QString::fromStdString(s);
}

// Both resolutions get the same dpi, and the two dates default to empty.
ImageMeta meta_with(double dpi, bool exif, const QString& datetime = {}, const QString& original = {})
{
    ImageMeta m;
    m.has_exif = exif;
    m.exif_datetime = datetime;
    m.exif_datetime_original = original;
    m.dpi_x = m.dpi_y = dpi;
    return m;
}

} // namespace

// Every save type and each failure path is exercised through image_file::save and
// image_file::load, with EXIF checked independently through Exiv2.
class TestImageFile : public QObject {
    Q_OBJECT
private slots:
    void round_trip_data();
    void round_trip();
    void alpha_kept();
    void resolution_data();
    void resolution();
    void exif_written_data();
    void exif_written();
    void exif_read_from_camera_file();
    void orientation_applied();
    void bad_files_data();
    void bad_files();
    void data_after_jpeg_end_is_fine();
    void failed_save_data();
    void failed_save();
    void failed_save_keeps_old_file();
    void read_only_folder();
    void save_failure_reasons_data();
    void save_failure_reasons();
    void overwrite_replaces_file();

private:
    // One temporary folder serves the whole run; tests and rows write distinct file names into it,
    // and it is deleted together with the test object.
    QTemporaryDir dir_;
};

void TestImageFile::round_trip_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<Check>("check");
    // The tolerance is read only by Lossy rows; the exact checks ignore it.
    QTest::addColumn<double>("tolerance"); // mean difference per channel, 0..255
    QTest::newRow("jpg") << "jpg" << Check::Lossy << 4.0;
    QTest::newRow("jpeg") << "jpeg" << Check::Lossy << 4.0;
    // Upper case checks that the extension picks the type regardless of its case.
    QTest::newRow("JPG upper case") << "JPG" << Check::Lossy << 4.0;
    QTest::newRow("png") << "png" << Check::Exact << 0.0;
    QTest::newRow("bmp") << "bmp" << Check::Exact << 0.0;
    QTest::newRow("tif") << "tif" << Check::Exact << 0.0;
    QTest::newRow("tiff") << "tiff" << Check::Exact << 0.0;
    QTest::newRow("ppm") << "ppm" << Check::Exact << 0.0;
    QTest::newRow("pxm") << "pxm" << Check::Exact << 0.0;
    QTest::newRow("pgm") << "pgm" << Check::Grey << 0.0;
    QTest::newRow("pbm") << "pbm" << Check::Mono << 0.0;
    QTest::newRow("gif") << "gif" << Check::Exact << 0.0;
    QTest::newRow("pcx") << "pcx" << Check::Exact << 0.0;
    QTest::newRow("tga") << "tga" << Check::Exact << 0.0;
    QTest::newRow("dcx") << "dcx" << Check::Exact << 0.0;
    QTest::newRow("jp2") << "jp2" << Check::Lossy << 2.0;
    QTest::newRow("j2k") << "j2k" << Check::Lossy << 2.0;
}

void TestImageFile::round_trip()
{
    QFETCH(QString, extension);
    QFETCH(Check, check);
    QFETCH(double, tolerance);
    // 70 x 45 is not a multiple of 16, so the right and bottom blocks are cut short and odd sizes
    // are covered as well.
    const QImage original = block_image(70, 45);
    const QString path = dir_.filePath("round." + extension);
    QString error;
    // Every row saves EXIF data and 300 dpi, even for types that have no place for them, so save
    // must accept metadata it cannot store.
    QVERIFY2(image_file::save(path, original, meta_with(300, true, "2016:07:15 10:20:30"), &error), qPrintable(error));

    QImage loaded;
    ImageMeta meta;
    QVERIFY2(image_file::load(path, loaded, meta, &error), qPrintable(error));
    QCOMPARE(loaded.size(), original.size());
    // Every type, grey, one-bit and palette types included, must load as Format_RGB32 because the
    // source has no alpha.
    QCOMPARE(loaded.format(), QImage::Format_RGB32);
    switch (check) {
    case Check::Exact:
        for (int y = 0; y < original.height(); ++y)
            for (int x = 0; x < original.width(); ++x)
                QCOMPARE(loaded.pixel(x, y), original.pixel(x, y));
        break;
    case Check::Lossy:
        // The mean is computed a second time only to put it in the failure message.
        QVERIFY2(mean_channel_difference(loaded, original) <= tolerance,
                 qPrintable(QString::number(mean_channel_difference(loaded, original))));
        break;
    case Check::Grey:
        for (int y = 0; y < original.height(); ++y)
            for (int x = 0; x < original.width(); ++x) {
                const QRgb p = loaded.pixel(x, y);
                QVERIFY(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p));
                // A grey type must convert in linear light: the stored grey must lie within 2 of
                // srgb_luminance and not at some other weighting of the gamma-encoded values.
                QVERIFY(std::abs(qRed(p) - srgb_luminance(original.pixel(x, y))) <= 2);
            }
        break;
    case Check::Mono:
        for (int y = 0; y < original.height(); ++y)
            for (int x = 0; x < original.width(); ++x) {
                const QRgb p = loaded.pixel(x, y);
                // The palette keeps every qGray far from 128, so small conversion differences
                // cannot flip a pixel across the threshold.
                const bool light = qGray(original.pixel(x, y)) >= 128;
                QCOMPARE(p, light ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
            }
        break;
    }
}

void TestImageFile::alpha_kept()
{
    // ARGB32 with one half-transparent pixel; the PNG must come back as ARGB32 holding the exact,
    // non-premultiplied value.
    QImage original(20, 10, QImage::Format_ARGB32);
    original.fill(qRgba(10, 200, 30, 255));
    original.setPixel(3, 4, qRgba(200, 100, 50, 128));
    const QString path = dir_.filePath("alpha.png");
    QVERIFY(image_file::save(path, original, ImageMeta()));
    QImage loaded;
    ImageMeta meta;
    QVERIFY(image_file::load(path, loaded, meta));
    QCOMPARE(loaded.format(), QImage::Format_ARGB32);
    QCOMPARE(loaded.pixel(3, 4), qRgba(200, 100, 50, 128));
    QCOMPARE(loaded.pixel(0, 0), qRgba(10, 200, 30, 255));
}

void TestImageFile::resolution_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<double>("dpi_x");
    QTest::addColumn<double>("dpi_y");
    // The 150 x 200 row checks that x and y are stored and read separately.
    QTest::newRow("jpg 300") << "jpg" << 300.0 << 300.0;
    QTest::newRow("jpg 150 x 200") << "jpg" << 150.0 << 200.0;
    QTest::newRow("png 300") << "png" << 300.0 << 300.0;
    QTest::newRow("png 72") << "png" << 72.0 << 72.0;
    QTest::newRow("tif 300") << "tif" << 300.0 << 300.0;
    // BMP and PNG keep pixels per metre as whole numbers, so getting exactly 300 or 600 back
    // requires load to turn the per-metre value back into a whole dpi.
    QTest::newRow("bmp 300") << "bmp" << 300.0 << 300.0;
    QTest::newRow("bmp 600") << "bmp" << 600.0 << 600.0;
    QTest::newRow("pcx 300") << "pcx" << 300.0 << 300.0;
    QTest::newRow("dcx 200") << "dcx" << 200.0 << 200.0;
}

void TestImageFile::resolution()
{
    QFETCH(QString, extension);
    QFETCH(double, dpi_x);
    QFETCH(double, dpi_y);
    ImageMeta written; // no EXIF: the resolution must come from the type's own field
    written.dpi_x = dpi_x;
    written.dpi_y = dpi_y;
    const QString path = dir_.filePath("dpi." + extension);
    QString error;
    QVERIFY2(image_file::save(path, block_image(32, 32), written, &error), qPrintable(error));
    QImage loaded;
    ImageMeta meta;
    QVERIFY2(image_file::load(path, loaded, meta, &error), qPrintable(error));
    // If load reported EXIF here, the dpi could have come from it rather than from the type's
    // field, so this must be false first.
    QVERIFY(!meta.has_exif);
    QCOMPARE(meta.dpi_x, dpi_x);
    QCOMPARE(meta.dpi_y, dpi_y);
}

void TestImageFile::exif_written_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("datetime");
    QTest::addColumn<QString>("original");
    QTest::newRow("jpg") << "jpg" << "2016:07:15 10:20:30" << "2015:01:02 03:04:05";
    // An empty date must write no date tag at all, which the absent marker maps back to an empty
    // string below.
    QTest::newRow("jpg, no dates") << "jpg" << "" << "";
    QTest::newRow("png") << "png" << "2016:07:15 10:20:30" << "2016:07:15 10:20:30";
    QTest::newRow("tif") << "tif" << "2016:07:15 10:20:30" << "2016:07:15 10:20:30";
    // PNG, TIFF and JPEG 2000 rows check EXIF outside JPEG files.
    QTest::newRow("jp2") << "jp2" << "2016:07:15 10:20:30" << "2016:07:15 10:20:30";
}

void TestImageFile::exif_written()
{
    QFETCH(QString, extension);
    QFETCH(QString, datetime);
    QFETCH(QString, original);
    const QString path = dir_.filePath("exif." + extension);
    QString error;
    QVERIFY2(image_file::save(path, block_image(40, 30), meta_with(300, true, datetime, original), &error),
             qPrintable(error));

    // Read back by Exiv2 itself, not through the code under test.
    const Exiv2::ExifData exif = exif_of(path);
    QVERIFY(!exif.empty());
    // A missing tag is turned into an empty QString, so a row with empty dates matches a file that
    // has no date tags.
    const QString absent_or_empty = QStringLiteral("<absent>");
    const QString dt = exif_text(exif, "Exif.Image.DateTime");
    const QString dto = exif_text(exif, "Exif.Photo.DateTimeOriginal");
    QCOMPARE(dt == absent_or_empty ? QString() : dt, datetime);
    QCOMPARE(dto == absent_or_empty ? QString() : dto, original);
    const auto xres = exif.findKey(Exiv2::ExifKey("Exif.Image.XResolution"));
    QVERIFY(xres != exif.end());
    // Resolution must be stored as the exact rational 300/1, with ResolutionUnit 2 meaning inches
    // under EXIF.
    QCOMPARE(xres->toRational(0), (Exiv2::Rational{300, 1}));
    QCOMPARE(exif_text(exif, "Exif.Image.ResolutionUnit"), QStringLiteral("2"));

    QImage loaded;
    ImageMeta meta;
    QVERIFY2(image_file::load(path, loaded, meta, &error), qPrintable(error));
    QCOMPARE(loaded.size(), QSize(40, 30));
    // The code under test must then read back the same values that Exiv2 saw.
    QVERIFY(meta.has_exif);
    QCOMPARE(meta.exif_datetime, datetime);
    QCOMPARE(meta.exif_datetime_original, original);
    QCOMPARE(meta.dpi_x, 300.0);
    QCOMPARE(meta.dpi_y, 300.0);

    // without has_exif no EXIF block is written
    const QString plain = dir_.filePath("plain." + extension);
    // The same dates are passed but has_exif is false, so none of them may reach the file.
    QVERIFY(image_file::save(plain, block_image(40, 30), meta_with(300, false, datetime, original)));
    QCOMPARE(exif_text(exif_of(plain), "Exif.Photo.DateTimeOriginal"), absent_or_empty);
    // loaded and meta still hold the previous load's values, so load must clear the dates rather
    // than leave them in place.
    QVERIFY(image_file::load(plain, loaded, meta));
    QVERIFY(!meta.has_exif);
    QVERIFY(meta.exif_datetime_original.isEmpty());
}

void TestImageFile::exif_read_from_camera_file()
{
    // A JPEG as a camera writes it: EXIF added by Exiv2, resolution in centimetres.
    const QString path = dir_.filePath("camera.jpg");
    QByteArray jpeg = plain_jpeg(block_image(48, 32));
    // The length 5 makes the search include the NUL after the marker name.
    const qsizetype jfif = jpeg.indexOf(QByteArray("JFIF\0", 5));
    QVERIFY(jfif > 0);
    jpeg[jfif + 7] = 0; // JFIF density unit: none, aspect ratio only (as cameras write it)
    QVERIFY(write_bytes(path, jpeg));
    {
        // The Exiv2 handle lives in its own scope, so it is released before image_file opens the
        // file.
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        image->readMetadata();
        Exiv2::ExifData& exif = image->exifData();
        exif["Exif.Image.DateTime"] = std::string("2017:01:02 03:04:05");
        exif["Exif.Photo.DateTimeOriginal"] = std::string("2016:07:15 10:20:30");
        exif["Exif.Image.XResolution"] = Exiv2::URational(100, 1);
        exif["Exif.Image.YResolution"] = Exiv2::URational(100, 1);
        // Unit 3 is centimetres under EXIF; with the JFIF density unit cleared above, the EXIF
        // tags are the only source of resolution.
        exif["Exif.Image.ResolutionUnit"] = uint16_t(3);
        image->writeMetadata();
    }
    QImage loaded;
    ImageMeta meta;
    QString error;
    QVERIFY2(image_file::load(path, loaded, meta, &error), qPrintable(error));
    QVERIFY(meta.has_exif);
    QCOMPARE(meta.exif_datetime, QStringLiteral("2017:01:02 03:04:05"));
    QCOMPARE(meta.exif_datetime_original, QStringLiteral("2016:07:15 10:20:30"));
    // 100 per centimetre times 2.54 centimetres per inch is 254 dpi.
    QCOMPARE(meta.dpi_x, 254.0); // 100 per centimetre
    QCOMPARE(meta.dpi_y, 254.0);

    ImageMeta only;
    // read_meta fills an ImageMeta without an image and must give the same EXIF values as load.
    QVERIFY(image_file::read_meta(path, only));
    QCOMPARE(only.exif_datetime_original, QStringLiteral("2016:07:15 10:20:30"));
    QCOMPARE(only.dpi_x, 254.0);

    // no EXIF at all
    const QString bare = dir_.filePath("no-exif.jpg");
    QVERIFY(write_bytes(bare, plain_jpeg(block_image(48, 32))));
    // meta still carries the camera file's dates, so this load must clear them when the file has
    // no EXIF.
    QVERIFY(image_file::load(bare, loaded, meta, &error));
    QVERIFY(!meta.has_exif);
    QVERIFY(meta.exif_datetime.isEmpty());
    QVERIFY(meta.exif_datetime_original.isEmpty());
}

void TestImageFile::orientation_applied()
{
    // Stored 40 x 20: left half red, right half blue. Orientation 6 means column 0 is the top.
    QImage stored(40, 20, QImage::Format_RGB32);
    stored.fill(Qt::blue);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            stored.setPixel(x, y, qRgb(255, 0, 0));
    const QString path = dir_.filePath("orient6.jpg");
    QVERIFY(write_bytes(path, plain_jpeg(stored)));
    {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        image->readMetadata();
        image->exifData()["Exif.Image.Orientation"] = uint16_t(6);
        image->writeMetadata();
    }
    QImage loaded;
    ImageMeta meta;
    QVERIFY(image_file::load(path, loaded, meta));
    // Orientation 6 turns the stored 40 x 20 into 20 x 40.
    QCOMPARE(loaded.size(), QSize(20, 40));
    // The sample rows 8 and 32 lie well inside each half, away from the JPEG blur at the seam at
    // row 20; the loose thresholds allow for the lossy colours.
    const QRgb top = loaded.pixel(10, 8);
    const QRgb bottom = loaded.pixel(10, 32);
    QVERIFY2(qRed(top) > 200 && qBlue(top) < 60, "red half must be on top");
    QVERIFY2(qBlue(bottom) > 200 && qRed(bottom) < 60, "blue half must be at the bottom");
}

void TestImageFile::bad_files_data()
{
    QTest::addColumn<QString>("name");
    // A null array means no file is written, while QByteArray("") is non-null and creates an empty
    // file.
    QTest::addColumn<QByteArray>("content"); // null: not created
    const QByteArray jpeg = plain_jpeg(noisy_image(300, 200));
    // Over 20000 bytes makes sure the 60 % cut falls in the scan data rather than in the headers.
    QVERIFY(jpeg.size() > 20000);
    QTest::newRow("missing file") << "missing.jpg" << QByteArray();
    QTest::newRow("empty file") << "empty.jpg" << QByteArray("");
    // A .txt name with non-ASCII text checks that an unknown extension on load fails with an
    // error.
    QTest::newRow("text file") << "notes.txt" << QByteArray("Заказ на печать: 10 фото\n").repeated(20);
    QTest::newRow("text named jpg") << "notes.jpg" << QByteArray("just some text\n").repeated(20);
    QTest::newRow("text named tga") << "notes.tga" << QByteArray("just some text\n").repeated(20);
    QTest::newRow("text named jp2") << "notes.jp2" << QByteArray("just some text\n").repeated(20);
    QTest::newRow("truncated jpeg") << "truncated.jpg" << jpeg.left(jpeg.size() * 6 / 10);
    QTest::newRow("jpeg cut before its end marker") << "no-eoi.jpg" << jpeg.left(jpeg.size() - 2);
    QTest::newRow("jpeg cut in its header") << "header.jpg" << jpeg.left(300);

    // Headers that claim 100000 x 100000 (or the JPEG maximum) with hardly any data.
    QTest::newRow("huge ppm header") << "huge.ppm" << QByteArray("P6\n100000 100000\n255\n").append(3000, '\x7f');
    QByteArray huge_jpeg = jpeg;
    // Searches for the baseline frame header that Qt's JPEG writer produces; the size fields sit
    // at fixed offsets after it.
    const qsizetype sof = huge_jpeg.indexOf("\xFF\xC0");
    QVERIFY(sof > 0);
    huge_jpeg[sof + 5] = char(0xFF); // height 65500
    huge_jpeg[sof + 6] = char(0xDC);
    huge_jpeg[sof + 7] = char(0xFF); // width 65500
    huge_jpeg[sof + 8] = char(0xDC);
    QTest::newRow("huge jpeg header") << "huge.jpg" << huge_jpeg;
    // A 128-byte header with every other field zero, followed by 4000 bytes, far short of what the
    // header claims.
    QByteArray pcx(128, '\0');
    pcx[0] = 10;
    pcx[1] = 5;
    pcx[2] = 1;
    pcx[3] = 8;
    const int max = 59999; // xmax, ymax: 60000 x 60000
    pcx[8] = char(max & 0xFF);
    pcx[9] = char(max >> 8);
    pcx[10] = char(max & 0xFF);
    pcx[11] = char(max >> 8);
    pcx[65] = 3;  // planes
    pcx[66] = char(0x60); // bytes per line 60000
    pcx[67] = char(0xEA);
    pcx.append(4000, '\x11');
    QTest::newRow("huge pcx header") << "huge.pcx" << pcx;
}

void TestImageFile::bad_files()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    // Rows write into a subfolder, so their names cannot clash with files of other tests.
    const QString path = dir_.filePath("bad/" + name);
    QVERIFY(QDir().mkpath(dir_.filePath("bad")));
    if (!content.isNull())
        QVERIFY(write_bytes(path, content));

    // The image and meta are filled with distinctive values beforehand; a failed load must leave
    // both exactly as they were.
    QImage image(3, 3, QImage::Format_RGB32);
    image.fill(Qt::green);
    ImageMeta meta = meta_with(123, true, "before", "before");
    QString error;
    QVERIFY(!image_file::load(path, image, meta, &error));
    // Every failure must also explain itself in the error text.
    QVERIFY(!error.isEmpty());
    QCOMPARE(image.size(), QSize(3, 3));
    QCOMPARE(image.pixel(1, 1), qRgb(0, 255, 0));
    QCOMPARE(meta.exif_datetime, QStringLiteral("before"));
    QCOMPARE(meta.dpi_x, 123.0);
}

void TestImageFile::data_after_jpeg_end_is_fine()
{
    // Phones append data after the end marker (motion photos); such a JPEG is complete.
    QByteArray jpeg = plain_jpeg(noisy_image(120, 80));
    // The explicit length of 12 keeps the embedded NUL bytes, where a plain C string would stop at
    // the first one.
    jpeg.append(QByteArray("\x00\x00\x00\x18" "ftypmp42", 12)).append(5000, '\x55');
    const QString path = dir_.filePath("trailer.jpg");
    QVERIFY(write_bytes(path, jpeg));
    QImage loaded;
    ImageMeta meta;
    QString error;
    QVERIFY2(image_file::load(path, loaded, meta, &error), qPrintable(error));
    QCOMPARE(loaded.size(), QSize(120, 80));

    // and a folder is no picture
    QVERIFY(!image_file::load(dir_.path(), loaded, meta, &error));
    QVERIFY(!error.isEmpty());
}

void TestImageFile::failed_save_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder"); // must hold no new file afterwards
    // a-file exists so that the "folder is a file" row has a path that runs through a regular
    // file.
    QVERIFY(write_bytes(dir_.filePath("a-file"), "x"));
    QVERIFY(QDir().mkpath(dir_.filePath("failed")));
    QTest::newRow("unknown extension") << dir_.filePath("failed/sheet.xyz") << dir_.filePath("failed");
    QTest::newRow("no extension") << dir_.filePath("failed/sheet") << dir_.filePath("failed");
    QTest::newRow("folder missing") << dir_.filePath("failed/nowhere/sheet.jpg") << dir_.filePath("failed");
    // The folder column is the parent, because a-file itself cannot be listed.
    QTest::newRow("folder is a file") << dir_.filePath("a-file/sheet.png") << dir_.path();
    // /proc takes no new files, not even from root.
    QTest::newRow("folder not writable") << "/proc/vesmark-sheet.jpg" << "/proc";
}

void TestImageFile::failed_save()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    // Entries named by numbers are processes of /proc, which come and go meanwhile.
    const auto entries = [&] {
        // Hidden and System entries are listed too, so a leftover temporary file would show up in
        // the comparison.
        QStringList list = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
        list.removeIf([](const QString& name) {
            bool number = false;
            name.toLongLong(&number);
            return number;
        });
        return list;
    };
    const QStringList before = entries();
    QString error;
    // Dates and EXIF are passed as well, so the failure cannot come from empty metadata.
    QVERIFY(!image_file::save(path, block_image(30, 20), meta_with(300, true, "2016:07:15 10:20:30"), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFileInfo::exists(path));
    // The folder must hold exactly the entries it had before: no half-written file and no
    // temporary file.
    QCOMPARE(entries(), before);
}

void TestImageFile::failed_save_keeps_old_file()
{
    const QString folder = dir_.filePath("keep");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/sheet.jpg";
    // A first good save gives an existing file that the failing save must not damage.
    QVERIFY(image_file::save(path, block_image(30, 20), meta_with(300, true)));
    const QByteArray good = file_bytes(path);
    QVERIFY(!good.isEmpty());

    // JPEG holds at most 65500 pixels a side: the encoder fails after the target exists.
    QImage too_wide(70000, 1, QImage::Format_RGB32);
    too_wide.fill(Qt::red);
    QString error;
    QVERIFY(!image_file::save(path, too_wide, meta_with(300, true), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(file_bytes(path), good);
    // Only sheet.jpg may remain; no temporary file from the failed encode may be left next to it.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"sheet.jpg"});

    // a null picture is refused as well
    QVERIFY(!image_file::save(path, QImage(), ImageMeta(), &error));
    QCOMPARE(file_bytes(path), good);
}

void TestImageFile::read_only_folder()
{
    if (geteuid() == 0)
        QSKIP("root writes into read-only folders; the /proc row of failed_save covers this");
    const QString folder = dir_.filePath("readonly");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/sheet.png";
    QVERIFY(image_file::save(path, block_image(30, 20), ImageMeta()));
    const QByteArray good = file_bytes(path);
    // The file itself stays writable and only the folder loses its write permission, yet the save
    // must fail and leave the old bytes.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    QString error;
    const bool saved = image_file::save(path, block_image(50, 20), ImageMeta(), &error);
    // Permissions are restored before any check, because a failing QVERIFY returns at once and
    // would leave a read-only folder inside dir_.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!saved);
    QVERIFY(!error.isEmpty());
    QCOMPARE(file_bytes(path), good);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"sheet.png"});
}

void TestImageFile::overwrite_replaces_file()
{
    const QString folder = dir_.filePath("over");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/sheet.png";
    QVERIFY(image_file::save(path, block_image(30, 20), ImageMeta()));
    QVERIFY(image_file::save(path, block_image(64, 16), ImageMeta()));
    // Overwriting must leave just the one file, with no second name or leftover beside it.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"sheet.png"});
    QImage loaded;
    ImageMeta meta;
    QVERIFY(image_file::load(path, loaded, meta));
    QCOMPARE(loaded.size(), QSize(64, 16));
    // the new file is readable by others like any file the user makes
    QVERIFY(QFileInfo(path).permissions() & QFile::ReadOther);
}

namespace {
// A small file system of its own (tmpfs) at folder; false where mounting is not allowed.
bool mount_tmpfs(const QString& folder, const QString& options)
{
    QDir().mkpath(folder);
    // QProcess::execute returns the program's exit code, or a negative value when it cannot start
    // or crashes, so only 0 counts as mounted.
    return QProcess::execute(QStringLiteral("mount"),
                             {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), options,
                              QStringLiteral("tmpfs"), folder}) == 0;
}
void unmount(const QString& folder)
{
    // The result is ignored: a failed unmount only leaves a mount point in the temporary folder.
    QProcess::execute(QStringLiteral("umount"), {folder});
}
} // namespace

void TestImageFile::save_failure_reasons_data()
{
    QTest::addColumn<QString>("case_name");
    QTest::addColumn<SaveFailure>("failure");
    QTest::addColumn<QString>("words");
    QTest::newRow("folder missing") << "missing" << SaveFailure::FolderMissing << "папка не найдена";
    QTest::newRow("the name is a folder") << "is-folder" << SaveFailure::IsFolder << "под этим именем уже есть папка";
    // A path running through a regular file is reported the same way as a missing folder.
    QTest::newRow("folder is a file") << "folder-is-file" << SaveFailure::FolderMissing << "папка не найдена";
    QTest::newRow("no permission") << "no-permission" << SaveFailure::NoPermission << "нет прав на запись в эту папку";
    QTest::newRow("read-only file system") << "read-only" << SaveFailure::ReadOnly << "диск доступен только для чтения";
    QTest::newRow("disk full") << "full" << SaveFailure::NoSpace << "на диске нет места";
    // The message quotes the unknown extension.
    QTest::newRow("unknown type") << "unknown-type" << SaveFailure::UnknownType << "неизвестный тип файла: \"xyz\"";
}

void TestImageFile::save_failure_reasons()
{
    QFETCH(QString, case_name);
    QFETCH(SaveFailure, failure);
    QFETCH(QString, words);
    // Each case gets its own folder, so its listing below sees only its own files.
    const QString base = dir_.filePath("reasons/" + case_name);
    QVERIFY(QDir().mkpath(base));
    QString path = base + "/sheet.png";
    QString mounted;
    if (case_name == "missing") {
        path = base + "/nowhere/sheet.png";
    } else if (case_name == "is-folder") {
        // Makes sheet.png itself a folder, so the target name is taken by a directory.
        QVERIFY(QDir().mkpath(path));
    } else if (case_name == "folder-is-file") {
        QVERIFY(write_bytes(base + "/file", "x"));
        path = base + "/file/sheet.png";
    } else if (case_name == "no-permission") {
        if (geteuid() == 0)
            QSKIP("root writes into folders without write permission");
        QVERIFY(QFile::setPermissions(base, QFile::ReadOwner | QFile::ExeOwner));
    } else if (case_name == "read-only" || case_name == "full") {
        mounted = base + "/mnt";
        // Both disks are 64 KB; the read-only one is also mounted ro.
        if (!mount_tmpfs(mounted, case_name == "full" ? QStringLiteral("size=64k") : QStringLiteral("ro,size=64k")))
            QSKIP("cannot mount a small file system here (needs root): no full or read-only disk to write to");
        path = mounted + "/sheet.png";
    } else if (case_name == "unknown-type") {
        path = base + "/sheet.xyz";
    }
    SaveFailure got = SaveFailure::None;
    QString error;
    // noisy, so that the PNG (about 300 KB) cannot fit in 64 KB
    const bool saved = image_file::save(path, noisy_image(300, 300), ImageMeta(), &error, &got);
    // The listing is taken before unmounting, because afterwards the mount point is an empty
    // folder of the underlying disk; when the path is itself a folder there is nothing to list.
    const QStringList left = QFileInfo(path).isDir() ? QStringList() : QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden);
    if (!mounted.isEmpty())
        unmount(mounted);
    // Permissions are restored for every case before the checks, so a failing check cannot leave a
    // locked folder behind.
    QFile::setPermissions(base, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!saved);
    QCOMPARE(got, failure);
    // The exact message text is compared, not merely that some text was set.
    QCOMPARE(error, words);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(' '))); // no half-written or temporary file
}

QTEST_MAIN(TestImageFile)
#include "test_image_file.moc"
