// Photos from phones: HEIC/HEIF and AVIF through libheif, WebP through Qt. Upright by the file's
// own rotation, shooting date from EXIF, bad files refused fast.
#include "forms.h"
#include "heif_io.h"
#include "image_file.h"
#include "memory_probe.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

#include <libheif/heif.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

namespace {

// Four quadrants of distinct colours, 128 x 64 (red green / blue white): any turn or mirror
// moves them apart.
const QColor red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255), white(255, 255, 255);

QImage quadrants()
{
    QImage img(128, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
            img.setPixelColor(x, y, y < 32 ? (x < 64 ? red : green) : (x < 64 ? blue : white));
    return img;
}

// The EXIF block as a phone stores it in HEIF: "Exif\0\0" and a TIFF structure.
QByteArray exif_block(int orientation, const char* date_original)
{
    Exiv2::ExifData exif;
    exif["Exif.Image.Orientation"] = uint16_t(orientation);
    if (date_original)
        exif["Exif.Photo.DateTimeOriginal"] = std::string(date_original);
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::bigEndian, exif);
    return QByteArray("Exif\0\0", 6) + QByteArray(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size()));
}

// A HEIC (HEVC) or AVIF (AV1) file of the quadrants, turned by irot/imir for `orientation`
// (EXIF numbering), with an EXIF block that carries the same orientation and the date.
void write_heif(const QString& path, bool avif, int orientation, const char* date_original, bool alpha = false)
{
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_error e = heif_context_get_encoder_for_format(ctx, avif ? heif_compression_AV1 : heif_compression_HEVC, &encoder);
    if (e.code != heif_error_Ok)
        qFatal("no encoder: %s", e.message);
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_image* image = nullptr;
    heif_image_create(128, 64, heif_colorspace_RGB, alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                      &image);
    heif_image_add_plane(image, heif_channel_interleaved, 128, 64, 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    const QImage src = quadrants();
    const int bytes = alpha ? 4 : 3;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            const QColor c = src.pixelColor(x, y);
            uint8_t* p = plane + y * stride + x * bytes;
            p[0] = uint8_t(c.red());
            p[1] = uint8_t(c.green());
            p[2] = uint8_t(c.blue());
            if (alpha)
                p[3] = x < 64 ? 255 : 0; // the right half transparent
        }
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = heif_orientation(orientation);
    heif_image_handle* handle = nullptr;
    e = heif_context_encode_image(ctx, image, encoder, options, &handle);
    if (e.code != heif_error_Ok)
        qFatal("encode: %s", e.message);
    const QByteArray exif = exif_block(orientation, date_original);
    heif_context_add_exif_metadata(ctx, handle, exif.constData(), int(exif.size()));
    e = heif_context_write_to_file(ctx, QFile::encodeName(path).constData());
    if (e.code != heif_error_Ok)
        qFatal("write: %s", e.message);
    heif_image_handle_release(handle);
    heif_encoding_options_free(options);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(ctx);
}

QByteArray read_all(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

void write_all(const QString& path, const QByteArray& data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Offset of the payload of the first box of that type (searched as bytes), -1 when none.
qsizetype box_payload(const QByteArray& data, const char* type)
{
    const qsizetype at = data.indexOf(type);
    return at < 0 ? -1 : at + 4;
}

void put_be32(QByteArray& data, qsizetype at, quint32 v)
{
    data[at] = char(v >> 24);
    data[at + 1] = char(v >> 16);
    data[at + 2] = char(v >> 8);
    data[at + 3] = char(v);
}

bool near(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) < 60 && qAbs(a.green() - b.green()) < 60 && qAbs(a.blue() - b.blue()) < 60;
}

QString colour_text(QColor c)
{
    return QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

} // namespace

class TestPhonePhotos : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString path(const QString& name) const { return dir_.filePath(name); }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        QVERIFY(dir_.isValid());
        write_heif(path("orient6.heic"), false, 6, "2016:07:15 10:20:30");
        write_heif(path("mirror2.heic"), false, 2, "2019:01:02 03:04:05");
        write_heif(path("orient8.avif"), true, 8, "2021:12:31 23:59:59");
        write_heif(path("plain.avif"), true, 1, nullptr);
        write_heif(path("alpha.avif"), true, 1, nullptr, true);
        QVERIFY(quadrants().save(path("plain.webp"), "webp", 100));

        // HEIC whose coded picture data is overwritten: the item exists, its HEVC stream is junk.
        QByteArray heic = read_all(path("orient6.heic"));
        const qsizetype mdat = box_payload(heic, "mdat");
        QVERIFY(mdat > 0);
        for (qsizetype i = mdat; i < heic.size(); ++i)
            heic[i] = char(0xA5 ^ (i * 37));
        write_all(path("damaged-item.heic"), heic);
        // HEIC cut inside its picture data.
        write_all(path("truncated.heic"), read_all(path("orient6.heic")).left(mdat + 20));
        // AVIF declaring 20000 x 20000 pixels (400 megapixels) in its size property.
        QByteArray avif = read_all(path("plain.avif"));
        const qsizetype ispe = box_payload(avif, "ispe");
        QVERIFY(ispe > 0);
        put_be32(avif, ispe + 4, 20000);
        put_be32(avif, ispe + 8, 20000);
        write_all(path("huge-declared.avif"), avif);
        // WebP cut in half.
        const QByteArray webp = read_all(path("plain.webp"));
        write_all(path("half.webp"), webp.left(webp.size() / 2));
        // Not a photo, with a HEIC name.
        write_all(path("text.heic"), "hello, not a picture\n");
    }

    void brands_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("heif");
        const QByteArray size = QByteArray::fromHex("00000018");
        QTest::newRow("heic major") << size + "ftypheic" + QByteArray(4, 0) + "mif1" + "heic" << true;
        QTest::newRow("avif major") << size + "ftypavif" + QByteArray(4, 0) + "mif1" + "miaf" << true;
        QTest::newRow("mif1 compatible") << size + "ftypmsf1" + QByteArray(4, 0) + "iso8" + "mif1" << true;
        QTest::newRow("mp4 video") << size + "ftypisom" + QByteArray(4, 0) + "isom" + "avc1" << false;
        // a brand beyond the box's own length is not the box's
        QTest::newRow("brand after box") << QByteArray::fromHex("00000010") + "ftypisom" + QByteArray(4, 0) + "heic" << false;
        QTest::newRow("jpeg") << QByteArray::fromHex("FFD8FFE000104A46494600010100000100010000") << false;
        QTest::newRow("short") << QByteArray("\0\0\0\x08" "ftyp", 8) << false;
    }
    void brands()
    {
        QFETCH(QByteArray, head);
        QFETCH(bool, heif);
        QCOMPARE(heif_io::is_heif(head), heif);
    }

    // Upright by irot/imir alone (the EXIF Orientation, applied again, would turn it further),
    // and the shooting date from EXIF, read by Exiv2 as for JPEG.
    void load_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("top_left");
        QTest::addColumn<QColor>("top_right");
        QTest::addColumn<QColor>("bottom_left");
        QTest::addColumn<QString>("date");
        // 90 degrees clockwise: the bottom left quadrant comes to the top left
        QTest::newRow("heic orientation 6") << "orient6.heic" << QSize(64, 128) << blue << red << white << "2016:07:15 10:20:30";
        QTest::newRow("heic mirrored") << "mirror2.heic" << QSize(128, 64) << green << red << white << "2019:01:02 03:04:05";
        QTest::newRow("avif orientation 8") << "orient8.avif" << QSize(64, 128) << green << white << red << "2021:12:31 23:59:59";
        QTest::newRow("avif no exif date") << "plain.avif" << QSize(128, 64) << red << green << blue << "";
        QTest::newRow("webp") << "plain.webp" << QSize(128, 64) << red << green << blue << "";
    }
    void load()
    {
        QFETCH(QString, file);
        QFETCH(QSize, size);
        QFETCH(QColor, top_left);
        QFETCH(QColor, top_right);
        QFETCH(QColor, bottom_left);
        QFETCH(QString, date);
        QImage image;
        ImageMeta meta;
        QString error;
        QVERIFY2(image_file::load(path(file), image, meta, &error), qPrintable(error));
        QCOMPARE(image.size(), size);
        const int w = size.width(), h = size.height();
        const QColor got_tl = image.pixelColor(w / 4, h / 4);
        const QColor got_tr = image.pixelColor(w * 3 / 4, h / 4);
        const QColor got_bl = image.pixelColor(w / 4, h * 3 / 4);
        QVERIFY2(near(got_tl, top_left), qPrintable(colour_text(got_tl)));
        QVERIFY2(near(got_tr, top_right), qPrintable(colour_text(got_tr)));
        QVERIFY2(near(got_bl, bottom_left), qPrintable(colour_text(got_bl)));
        QCOMPARE(meta.exif_datetime_original, date);
    }

    // A picture with transparency keeps it (the view and the crop see ARGB32).
    void alpha_kept()
    {
        QImage image;
        ImageMeta meta;
        QString error;
        QVERIFY2(image_file::load(path("alpha.avif"), image, meta, &error), qPrintable(error));
        QCOMPARE(image.format(), QImage::Format_ARGB32);
        QVERIFY2(qAlpha(image.pixel(32, 16)) > 200, qPrintable(QString::number(qAlpha(image.pixel(32, 16)))));
        QVERIFY2(qAlpha(image.pixel(96, 16)) < 55, qPrintable(QString::number(qAlpha(image.pixel(96, 16)))));
        QVERIFY(near(image.pixelColor(32, 16), red));
    }

    void bad_files_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("heic damaged item") << "damaged-item.heic";
        QTest::newRow("heic truncated") << "truncated.heic";
        QTest::newRow("avif huge declared size") << "huge-declared.avif";
        QTest::newRow("webp cut in half") << "half.webp";
        QTest::newRow("text named heic") << "text.heic";
    }
    void bad_files()
    {
        QFETCH(QString, file);
        const quint64 before = process_memory_bytes();
        QElapsedTimer clock;
        clock.start();
        QImage image = quadrants();
        const qint64 key = image.cacheKey();
        ImageMeta meta;
        meta.exif_datetime_original = QStringLiteral("unchanged");
        QString error;
        QVERIFY(!image_file::load(path(file), image, meta, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(image.cacheKey(), key);
        QCOMPARE(meta.exif_datetime_original, QStringLiteral("unchanged"));
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        const quint64 after = process_memory_bytes();
        QVERIFY2(after < before + 64 * 1024 * 1024, qPrintable(QString::number((after - before) >> 20)));
    }

    // Dropped on the main window: a page whose caption carries the date, the picture upright;
    // a bad phone file gets the unreadable-file message.
    void dropped_on_the_window()
    {
        create_forms();
        ScriptedDialogs script;
        form_main->memory_probe = [] { return quint64(100) << 20; };
        form_main->WMDropFiles({path("orient6.heic"), path("half.webp"), path("plain.webp"), path("orient8.avif")});
        QCOMPARE(script.messages,
                 QStringList{QStringLiteral("Не удалось загрузить файл (файл повреждён или обрезан): half.webp")});
        QCOMPARE(form_main->page_count(), 3);
        QCOMPARE(form_main->page(0)->caption(), QStringLiteral("orient6.heic <15.07.2016>"));
        QCOMPARE(form_main->page(1)->caption(), QStringLiteral("plain.webp <__.__.____>"));
        QCOMPARE(form_main->page(2)->caption(), QStringLiteral("orient8.avif <31.12.2021>"));
        QCOMPARE(form_main->page(0)->view()->image().size(), QSize(64, 128));
        destroy_forms();
    }
};

QTEST_MAIN(TestPhonePhotos)
#include "test_phone_photos.moc"
