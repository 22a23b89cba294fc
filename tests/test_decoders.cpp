// The JPEG and PNG decoders: the same pixels as Qt's readers for good files, DCT-scaled
// previews, and every damaged or hostile file refused with its reason, fast.
#include "cpu_clock.h"
#include "crafted_files.h"
#include "image_file.h"
#include "resample.h"
#include "jpeg_decode.h"
#include "png_decode.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImageReader>
#include <QtTest>

#include <thread>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

// Reference decode through Qt's reader, with auto-transform on so the Exif orientation is applied
// as the project's decoder is expected to apply it. The result is forced to ARGB32 when it has
// alpha and to RGB32 otherwise, because same_pixels_as_qt requires the formats to match exactly.
QImage qt_read(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QImage img = reader.read();
    return img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

// Largest absolute difference in any one channel at any pixel, alpha included. Pixels
// (10,20,30,255) and (12,17,30,255) give 3. It walks a's size and reads b at the same places, so b
// must be at least as large; every caller compares sizes or copies equal rectangles first.
int max_channel_difference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

// Rewrites a JPEG through Exiv2 so that its Exif holds only an Orientation tag. The fresh ExifData
// replaces whatever the file carried. The whole rewritten file is then read back from the image's
// io, with its length taken from io.size().
QByteArray with_orientation(const QByteArray& jpeg, int orientation)
{
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()), long(jpeg.size()));
    image->readMetadata();
    Exiv2::ExifData exif;
    exif["Exif.Image.Orientation"] = uint16_t(orientation);
    image->setExifData(exif);
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    io.open();
    QByteArray out(io.size(), Qt::Uninitialized);
    io.read(reinterpret_cast<Exiv2::byte*>(out.data()), long(out.size()));
    io.close();
    return out;
}

// Cells where (x + y) % 3 == 0 get green 10, blue 20 and an alpha that cycles with x. At x = 5, y
// = 1 the alpha is 35. The PNG therefore carries many different translucent values next to opaque
// ones.
QImage with_alpha(int w, int h)
{
    QImage img = crafted::noisy_image(w, h).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x + y) % 3 == 0)
                img.setPixel(x, y, qRgba(qRed(img.pixel(x, y)), 10, 20, (x * 7) & 255));
    return img;
}

// Channel values wrap through quint16. At x = 100 red is 99700 - 65536 = 34164. This spreads the
// samples across the whole 16-bit range. The row built from it allows one level of difference,
// since narrowing to 8 bits may round differently.
QImage sixteen_bit(int w, int h)
{
    QImage img(w, h, QImage::Format_RGBX64);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixelColor(x, y, QColor::fromRgba64(quint16(x * 997), quint16(y * 1231), quint16(x * y * 13), 65535));
    return img;
}

// True only when the file opened and every byte was written.
bool write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestDecoders : public QObject {
    Q_OBJECT

private slots:
    void same_pixels_as_qt_data();
    void same_pixels_as_qt();
    void scaled_previews_data();
    void scaled_previews();
    void scale_choice_data();
    void scale_choice();
    void hostile_bytes_data();
    void hostile_bytes();
    void decodes_on_two_threads();
    void absurd_tiff_resolution();
    void parts_are_cut_exactly_data();
    void parts_are_cut_exactly();
    void part_of_a_damaged_file();
    void reduced_parts_data();
    void reduced_parts();
};

void TestDecoders::same_pixels_as_qt_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("tolerance");
    const QImage photo = crafted::noisy_image(203, 157);
    QTest::newRow("jpeg baseline 4:2:0") << crafted::encode(photo, "jpeg", 90) << 0;
    QTest::newRow("jpeg quality 100") << crafted::encode(photo, "jpeg", 100) << 0;
    QTest::newRow("jpeg progressive") << crafted::libjpeg_file(photo, crafted::JpegKind::Progressive) << 0;
    QTest::newRow("jpeg grey") << crafted::libjpeg_file(photo, crafted::JpegKind::Grey) << 0;
    QTest::newRow("jpeg cmyk (Adobe)") << crafted::libjpeg_file(photo, crafted::JpegKind::Cmyk) << 0;
    QTest::newRow("jpeg restart markers") << crafted::libjpeg_file(photo, crafted::JpegKind::Restart) << 0;
    QTest::newRow("jpeg 1 x 1") << crafted::encode(crafted::noisy_image(1, 1), "jpeg", 90) << 0;
    // Orientations 2 to 8 cover every mirroring and rotation; each one must come out the same as
    // Qt's transformed result.
    for (int o = 2; o <= 8; ++o)
        QTest::addRow("jpeg orientation %d", o) << with_orientation(crafted::encode(photo, "jpeg", 90), o) << 0;
    QTest::newRow("png rgb") << crafted::encode(photo, "png") << 0;
    QTest::newRow("png alpha") << crafted::encode(with_alpha(64, 48), "png") << 0;
    QTest::newRow("png grey") << crafted::encode(photo.convertToFormat(QImage::Format_Grayscale8), "png") << 0;
    QTest::newRow("png palette") << crafted::encode(photo.convertToFormat(QImage::Format_Indexed8), "png") << 0;
    QTest::newRow("png 1 bit") << crafted::encode(photo.convertToFormat(QImage::Format_Mono), "png") << 0;
    QTest::newRow("png 16 bit") << crafted::encode(sixteen_bit(50, 40), "png") << 1;
}

void TestDecoders::same_pixels_as_qt()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, tolerance);
    const QImage expected = qt_read(bytes);
    QVERIFY(!expected.isNull());
    QImage image;
    ImageMeta meta;
    // Starts as a failure so that the comparison with None below proves load_bytes actually wrote
    // the outcome.
    LoadFailure failure = LoadFailure::Damaged;
    QVERIFY(image_file::load_bytes(bytes, QString(), image, meta, &failure));
    QCOMPARE(failure, LoadFailure::None);
    QCOMPARE(image.size(), expected.size());
    QCOMPARE(image.format(), expected.format());
    QVERIFY2(max_channel_difference(image, expected) <= tolerance,
             qPrintable(QString::number(max_channel_difference(image, expected))));
}

void TestDecoders::scaled_previews_data()
{
    QTest::addColumn<int>("denom");
    QTest::newRow("1/2") << 2;
    QTest::newRow("1/4") << 4;
    QTest::newRow("1/8") << 8;
}

void TestDecoders::scaled_previews()
{
    QFETCH(int, denom);
    // smooth content, so that a scaled decode and a scaled full decode agree closely
    QImage source(803, 601, QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qRgb(x * 255 / 803, y * 255 / 601, (x + y) * 255 / 1404));
    const QByteArray bytes = crafted::encode(source, "jpeg", 95);
    QImage full, scaled;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    QCOMPARE(jpeg_decode::decode(data, size_t(bytes.size()), 1, image_file::max_pixels, full).failure, LoadFailure::None);
    const jpeg_decode::Result r = jpeg_decode::decode(data, size_t(bytes.size()), denom, image_file::max_pixels, scaled);
    QCOMPARE(r.failure, LoadFailure::None);
    QCOMPARE(r.full_size, QSize(803, 601));
    // Scaled sizes are rounded up: at 1/8 the expected size is (803 + 7) / 8 = 101 by (601 + 7) /
    // 8 = 76.
    QCOMPARE(scaled.size(), QSize((803 + denom - 1) / denom, (601 + denom - 1) / denom));
    const QImage reference = full.scaled(scaled.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A border of 4 pixels is left out of the comparison, because edge pixels are filtered
    // differently by DCT scaling and by Qt's smooth scaling. Inside that border, no channel may
    // differ by more than 8 levels.
    QVERIFY2(max_channel_difference(scaled.copy(4, 4, scaled.width() - 8, scaled.height() - 8),
                                    reference.copy(4, 4, scaled.width() - 8, scaled.height() - 8)) <= 8,
             "a scaled decode must show the same picture");

    // a damaged file is refused at every scale
    QImage untouched;
    // The truncated file must be refused at this scale too, and untouched must stay null, so no
    // half-decoded picture is left behind.
    const QByteArray cut = crafted::jpeg_cut_in_half(bytes);
    QCOMPARE(jpeg_decode::decode(reinterpret_cast<const uchar*>(cut.constData()), size_t(cut.size()), denom,
                                 image_file::max_pixels, untouched)
                 .failure,
             LoadFailure::Damaged);
    QVERIFY(untouched.isNull());
}

void TestDecoders::scale_choice_data()
{
    QTest::addColumn<QSize>("full");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<int>("denom");
    // Taken together, the rows expect the largest of 1, 2, 4 and 8 whose reduced picture still
    // covers the picture fitted into the box. 6000 x 4000 fitted into 1600 x 1100 is about 1600 x
    // 1067. At 1/4 the picture is 1500 x 1000, which is too small, so 2 is expected. The portrait
    // 4000 x 6000 fits its box at about 667 x 1000, and 1/4 gives 1000 x 1500.
    QTest::newRow("no box: full size") << QSize(6000, 4000) << QSize() << 1;
    QTest::newRow("24 MP into 1500 x 1000") << QSize(6000, 4000) << QSize(1500, 1000) << 4;
    QTest::newRow("24 MP into 1600 x 1100") << QSize(6000, 4000) << QSize(1600, 1100) << 2;
    QTest::newRow("thumbnail 160 x 120") << QSize(6000, 4000) << QSize(160, 120) << 8;
    QTest::newRow("portrait into landscape box") << QSize(4000, 6000) << QSize(1600, 1000) << 4;
    QTest::newRow("small photo") << QSize(800, 600) << QSize(1600, 1000) << 1;
}

void TestDecoders::scale_choice()
{
    QFETCH(QSize, full);
    QFETCH(QSize, box);
    QFETCH(int, denom);
    QCOMPARE(jpeg_decode::scale_for(full, box), denom);
}

void TestDecoders::hostile_bytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<LoadFailure>("failure");
    const QByteArray photo = crafted::encode(crafted::noisy_image(600, 600), "jpeg", 95);
    const QByteArray png = crafted::encode(crafted::noisy_image(300, 200), "png");
    QTest::newRow("scan bomb") << crafted::scan_bomb_jpeg() << LoadFailure::Damaged;
    QTest::newRow("jpeg cut in half, end marker put back") << crafted::jpeg_cut_in_half(photo) << LoadFailure::Damaged;
    QTest::newRow("jpeg with 64 KB zeroed") << crafted::jpeg_zeroed_middle(photo) << LoadFailure::Damaged;
    QTest::newRow("jpeg without its end marker") << photo.left(photo.size() - 2) << LoadFailure::Damaged;
    // These two rows differ only in the claimed size. The smaller must be refused as Damaged,
    // meaning its data runs short; the larger must be refused as TooLarge.
    QTest::newRow("tiny jpeg of 15800 x 15800") << crafted::tiny_huge_jpeg() << LoadFailure::Damaged;
    QTest::newRow("jpeg of 20000 x 20000: too large") << crafted::tiny_huge_jpeg(20000) << LoadFailure::TooLarge;
    QTest::newRow("png chunk of 2 GB (pCAL)") << crafted::png_length_bomb("pCAL") << LoadFailure::Damaged;
    QTest::newRow("png chunk of 2 GB (iTXt)") << crafted::png_length_bomb("iTXt") << LoadFailure::Damaged;
    QTest::newRow("png bad CRC") << crafted::png_bad_crc(png) << LoadFailure::Damaged;
    QTest::newRow("png bad Adler") << crafted::png_bad_adler(png) << LoadFailure::Damaged;
    QTest::newRow("png cut before its end") << png.left(png.size() - 12) << LoadFailure::Damaged;
    // The header claims 15000 x 15000 pixels while the only IDAT holds 40 zero bytes, so the claim
    // cannot be honoured.
    QByteArray huge_png = crafted::png_signature() + crafted::png_ihdr(15000, 15000);
    huge_png += crafted::png_chunk("IDAT", QByteArray(40, '\0')) + crafted::png_chunk("IEND", {});
    QTest::newRow("tiny png of 15000 x 15000") << huge_png << LoadFailure::Damaged;
    QTest::newRow("tiny tiff of 15000 x 15000") << crafted::tiny_huge_tiff() << LoadFailure::Damaged;
    QTest::newRow("tiny tiff, packbits strip inside") << crafted::tiny_huge_tiff(15000, true) << LoadFailure::Damaged;
    // found by the fuzzer: 176 bytes of BMP claiming 12 x 16777208 pixels (800 MB as a picture)
    QByteArray bmp = crafted::encode(crafted::noisy_image(12, 8), "bmp");
    // The height field is checked to hold 8 before it is patched. A change in Qt's BMP header
    // layout then fails here instead of corrupting some other field.
    QCOMPARE(bmp.mid(22, 4), QByteArray("\x08\x00\x00\x00", 4));
    bmp[25] = char(0xFF); // height -16777208: top-down rows
    QTest::newRow("tiny bmp of 12 x 16777208") << bmp << LoadFailure::Damaged;
    QTest::newRow("text") << QByteArray("just some text\n").repeated(10) << LoadFailure::Unsupported;
}

void TestDecoders::hostile_bytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(LoadFailure, failure);
    // The outputs are filled with marker values, a green 2 x 2 image and 123 dpi, so the checks
    // below prove that a refused load leaves both untouched.
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::green);
    ImageMeta meta;
    meta.dpi_x = 123;
    // Starts as None so that comparing it with the expected failure shows load_bytes set it.
    LoadFailure got = LoadFailure::None;
    // Processor time is limited to 2 s and wall time to 10 s, so a refusal may neither compute at
    // length nor wait.
    const CpuClock clock;
    QVERIFY(!image_file::load_bytes(bytes, QString(), image, meta, &got));
    const qint64 ms = clock.cpu_ms();
    QCOMPARE(got, failure);
    QCOMPARE(image.size(), QSize(2, 2));
    QCOMPARE(meta.dpi_x, 123.0);
    QVERIFY2(ms < 2000, qPrintable(QStringLiteral("%1 ms of processor time").arg(ms)));
    QVERIFY2(clock.wall_ms() < 10000, "no waiting either");
}

// Previews are decoded on a second thread while the window's thread loads other files: the
// decoders keep no state between calls, so both threads get what one thread alone gets.
void TestDecoders::decodes_on_two_threads()
{
    // Three good files and two damaged ones, at indices 3 and 4, each built from a differently
    // seeded noise picture.
    const QList<QByteArray> files = {
        crafted::encode(crafted::noisy_image(320, 240, 1), "jpeg", 90),
        crafted::libjpeg_file(crafted::noisy_image(240, 320, 2), crafted::JpegKind::Progressive),
        crafted::encode(crafted::noisy_image(200, 150, 3), "png"),
        crafted::jpeg_cut_in_half(crafted::encode(crafted::noisy_image(320, 240, 4), "jpeg", 90)),
        crafted::png_bad_adler(crafted::encode(crafted::noisy_image(100, 80, 5), "png")),
    };
    // Results from a single thread, used as the reference that both threaded runs must match one
    // for one.
    QList<QImage> alone;
    for (const QByteArray& f : files) {
        QImage img;
        ImageMeta meta;
        image_file::load_bytes(f, QString(), img, meta);
        alone << img;
    }
    // Four rounds over the files, so output i corresponds to files[i % 5]. Each thread appends
    // only to its own list.
    auto run = [&](QList<QImage>& out) {
        for (int round = 0; round < 4; ++round)
            for (const QByteArray& f : files) {
                QImage img;
                ImageMeta meta;
                image_file::load_bytes(f, QString(), img, meta);
                out << img;
            }
    };
    QList<QImage> first, second;
    // The second thread decodes while this thread decodes the same files, so any state the
    // decoders shared between calls would show up as differing pixels.
    std::thread other([&] { run(second); });
    run(first);
    other.join();
    for (const QList<QImage>* results : {&first, &second}) {
        QCOMPARE(results->size(), files.size() * 4);
        // QImage equality compares pixels, and two null images are equal. The damaged files must
        // therefore come out null on both threads as well.
        for (qsizetype i = 0; i < results->size(); ++i)
            QVERIFY(results->at(i) == alone.at(i % files.size()));
    }
    QVERIFY(alone.at(3).isNull() && alone.at(4).isNull()); // the damaged ones, refused on both
}

// Found by the fuzzer: a TIFF whose resolution does not fit Qt's int dots per metre (read as
// INT_MIN) overflowed the check for a recorded resolution. It loads, without a resolution.
void TestDecoders::absurd_tiff_resolution()
{
    QImage small = crafted::noisy_image(16, 8);
    // 11811 dots per metre is 300 dpi (11811 x 0.0254 = 300.0). This gives the encoder a
    // resolution to write, which the loop below then overwrites.
    small.setDotsPerMeterX(11811);
    small.setDotsPerMeterY(11811);
    QByteArray tiff = crafted::encode(small, "tiff");
    // "II" marks little-endian byte order, which is what the u16 and u32 readers assume.
    QVERIFY(tiff.startsWith("II*"));
    auto u16 = [&](qsizetype at) { return quint32(quint8(tiff[at])) | (quint32(quint8(tiff[at + 1])) << 8); };
    auto u32 = [&](qsizetype at) { return u16(at) | (u16(at + 2) << 16); };
    // The first IFD's offset is stored at byte 4. Each IFD entry is 12 bytes long and follows a
    // 2-byte entry count. For a rational, the entry's last 4 bytes hold the offset of its 8-byte
    // value.
    const qsizetype ifd = qsizetype(u32(4));
    int patched = 0;
    for (quint32 i = 0; i < u16(ifd); ++i) {
        const qsizetype e = ifd + 2 + qsizetype(i) * 12;
        if (u16(e) == 282 || u16(e) == 283) { // X/YResolution: 4294967295 / 1 per inch
            const qsizetype at = qsizetype(u32(e + 8));
            tiff.replace(at, 8, QByteArray("\xFF\xFF\xFF\xFF\x01\x00\x00\x00", 8));
            ++patched;
        }
    }
    // Both resolution entries must have been found and patched, or the test would pass without
    // exercising anything.
    QCOMPARE(patched, 2);
    QImage image;
    ImageMeta meta;
    QVERIFY(image_file::load_bytes(tiff, QStringLiteral("tif"), image, meta));
    QCOMPARE(image.size(), QSize(16, 8));
    // Only a non-negative resolution is required; whether a value comes out at all is left open.
    QVERIFY(meta.dpi_x >= 0 && meta.dpi_y >= 0);
}

// A framed part decoded alone is the same pixels as the whole picture cut with QImage::copy, for
// every sampling and orientation, at block edges and off them.
void TestDecoders::parts_are_cut_exactly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QImage photo = crafted::noisy_image(517, 389);
    QTest::newRow("4:2:0") << crafted::encode(photo, "jpeg", 90);
    QTest::newRow("4:2:2") << crafted::libjpeg_file(photo, crafted::JpegKind::Chroma422);
    QTest::newRow("4:4:4") << crafted::libjpeg_file(photo, crafted::JpegKind::Chroma444);
    QTest::newRow("progressive") << crafted::libjpeg_file(photo, crafted::JpegKind::Progressive);
    QTest::newRow("grey") << crafted::libjpeg_file(photo, crafted::JpegKind::Grey);
    QTest::newRow("cmyk") << crafted::libjpeg_file(photo, crafted::JpegKind::Cmyk);
    QTest::newRow("restart markers") << crafted::libjpeg_file(photo, crafted::JpegKind::Restart);
    for (int o = 2; o <= 8; ++o)
        QTest::addRow("orientation %d", o) << with_orientation(crafted::encode(photo, "jpeg", 90), o);
    QTest::newRow("png (whole decode, then cut)") << crafted::encode(photo, "png");
}

void TestDecoders::parts_are_cut_exactly()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo"));
    // load_part reads from a path, so the bytes are written to a temporary file first.
    QVERIFY(write_file(path, bytes));
    QImage whole;
    QVERIFY(image_file::load_pixels(path, whole));
    const int w = whole.width(), h = whole.height();
    // Parts at block edges and off them, single corner pixels, thin strips, and one part reaching
    // past the bottom-right corner. For 517 x 389 that last part is (497, 379, 50, 40); the
    // expected cut is its intersection with the picture, (497, 379, 20, 10). For orientations 5 to
    // 8, w and h are swapped.
    const QList<QRect> parts = {
        QRect(0, 0, w, h),           QRect(1, 1, w - 2, h - 2),       QRect(0, 0, 1, 1),
        QRect(w - 1, h - 1, 1, 1),   QRect(16, 16, 32, 32),           QRect(17, 33, 151, 97),
        QRect(w / 3, 0, w / 3, h),   QRect(0, h / 2 - 7, w, 41),      QRect(w - 70, h - 55, 70, 55),
        QRect(123, 45, 3, h - 100),  QRect(5, h - 9, w - 37, 9),     QRect(w - 20, h - 10, 50, 40), // clipped
    };
    for (const QRect& part : parts) {
        QImage cut;
        QSize size;
        QVERIFY(image_file::load_part(path, part, cut, size));
        // The full picture size comes back along with the part, whatever part was asked for.
        QCOMPARE(size, whole.size());
        QCOMPARE(cut.format(), whole.format());
        QVERIFY2(cut == whole.copy(part & whole.rect()),
                 qPrintable(QStringLiteral("part %1,%2 %3x%4").arg(part.x()).arg(part.y()).arg(part.width()).arg(part.height())));
    }
}

void TestDecoders::reduced_parts_data()
{
    // The same files serve both tests, so each reduction is checked for every sampling and
    // orientation.
    parts_are_cut_exactly_data();
}

// A part asked for at no less than a size comes reduced by DCT scaling (1/2, 1/4, 1/8), never
// below that size, its edges within a reduced pixel of the part's, and its pixels those of the
// whole picture cut and reduced (on average: the two reductions filter the noise differently).
void TestDecoders::reduced_parts()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo"));
    // Only JPEG data, which starts with the FF D8 marker, is expected to come back reduced.
    const bool jpeg = bytes.startsWith("\xff\xd8");
    QImage whole;
    QVERIFY(write_file(path, bytes));
    QVERIFY(image_file::load_pixels(path, whole));
    // Which asks are reduced follows from the rule checked below (at_least width x 2 <= part
    // width). For the 360 x 300 part, 90 x 2 = 180 is within 360, so that ask is reduced, while
    // 315 x 2 = 630 is not. The whole picture is reduced for 200 only when it is 517 wide; rotated
    // to 389 wide, 400 exceeds it and the part comes back at whole scale.
    const QList<QPair<QRect, QSize>> asks = {
        {QRect(17, 33, 360, 300), QSize(90, 75)},    // a quarter is enough
        {QRect(17, 33, 360, 300), QSize(45, 30)},    // an eighth
        {QRect(17, 33, 360, 300), QSize(315, 100)},  // more than half: whole scale
        {QRect(17, 33, 360, 300), QSize(361, 10)},   // more than the part: whole scale
        {QRect(0, 0, whole.width(), whole.height()), QSize(200, 150)},
    };
    for (const auto& [part, at_least] : asks) {
        QImage cut;
        QSize size;
        QVERIFY(image_file::load_part(path, part, cut, size, nullptr, at_least));
        QCOMPARE(size, whole.size());
        // The result may fall short of the asked size by one pixel, which allows for rounding of
        // the reduced edges.
        QVERIFY2(cut.width() >= at_least.width() - 1 && cut.height() >= at_least.height() - 1,
                 qPrintable(QStringLiteral("%1x%2").arg(cut.width()).arg(cut.height())));
        const double scale = double(cut.width()) / part.width();
        // Height must follow the width's scale to within one pixel, so the part is neither
        // stretched nor squashed.
        QVERIFY(std::abs(cut.height() - part.height() * scale) <= 1.0);
        if (!jpeg || at_least.width() > part.width()) {
            QCOMPARE(cut.size(), part.size()); // no reduction but a JPEG's
            continue;
        }
        QCOMPARE(cut.width() < part.width(), at_least.width() * 2 <= part.width());
        // compared at 9 x 7 pixels: the noise and the half-pixel placement of the
        // reduced edges mostly average out; a part turned or mirrored the wrong way, or taken
        // from elsewhere, is tens of levels off
        const QSize coarse(9, 7);
        // Both images are resampled to 9 x 7 and compared by mean grey level, which must differ by
        // less than 10.
        const QImage expected = resample::to_size(whole.copy(part).convertToFormat(QImage::Format_RGB32), coarse);
        const QImage got = resample::to_size(cut.convertToFormat(QImage::Format_RGB32), coarse);
        double difference = 0;
        for (int y = 0; y < got.height(); ++y)
            for (int x = 0; x < got.width(); ++x)
                difference += std::abs(qGray(got.pixel(x, y)) - qGray(expected.pixel(x, y)));
        difference /= double(got.width()) * got.height();
        QVERIFY2(difference < 10, qPrintable(QString::number(difference)));
    }
}

// Damage below the framed part still refuses the file: the part is not shown as if all were well.
void TestDecoders::part_of_a_damaged_file()
{
    // The damage lies in the second half of the file, below the part asked for. load_part must
    // still fail, leave cut null and give a reason.
    const QByteArray bytes = crafted::jpeg_cut_in_half(crafted::encode(crafted::noisy_image(600, 600), "jpeg", 95));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.jpg"));
    QVERIFY(write_file(path, bytes));
    QImage cut;
    QSize size;
    QString error;
    QVERIFY(!image_file::load_part(path, QRect(10, 10, 100, 100), cut, size, &error));
    QVERIFY(cut.isNull());
    QVERIFY(!error.isEmpty());
}

QTEST_MAIN(TestDecoders)
#include "test_decoders.moc"
