// Writes the fuzzers' seed corpus: good files of each kind and the crafted damaged ones.
#include "crafted_files.h"
#include "crafted_heif.h"
#include "image_file.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

namespace {
// Any failure to open the file or a short write ends the program with qFatal, so a seed is never
// left missing or truncated without notice.
void write(const QString& folder, const QString& name, const QByteArray& bytes)
{
    QDir().mkpath(folder);
    QFile f(folder + "/" + name);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(f.fileName()));
}
} // namespace

// Takes the corpus folder as its only argument and fills one subfolder per fuzz target:
// load_image, intake, exif_date and caption.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2)
        qFatal("usage: vesmark_fuzz_seeds <corpus folder>");
    const QString root = QString::fromLocal8Bit(argv[1]);
    // One small noisy picture is the source of most image seeds, which keeps every file small.
    const QImage photo = crafted::noisy_image(48, 32);
    const QString images = root + "/load_image";
    write(images, "baseline.jpg", crafted::encode(photo, "jpeg", 80));
    // JPEG variants beside the baseline one, each made by a separate encoder from the same
    // picture.
    write(images, "progressive.jpg", crafted::libjpeg_file(photo, crafted::JpegKind::Progressive, 60));
    write(images, "grey.jpg", crafted::libjpeg_file(photo, crafted::JpegKind::Grey, 60));
    write(images, "cmyk.jpg", crafted::libjpeg_file(photo, crafted::JpegKind::Cmyk, 60));
    write(images, "restart.jpg", crafted::libjpeg_file(photo, crafted::JpegKind::Restart, 60));
    write(images, "rgb.png", crafted::encode(photo, "png"));
    write(images, "palette.png", crafted::encode(photo.convertToFormat(QImage::Format_Indexed8), "png"));
    // The lightly compressed formats use a 12x8 copy, so these seeds stay tiny as well.
    write(images, "small.bmp", crafted::encode(photo.scaled(12, 8), "bmp"));
    write(images, "small.ppm", crafted::encode(photo.scaled(12, 8), "ppm"));
    write(images, "small.gif", crafted::encode(photo.scaled(12, 8), "gif"));
    write(images, "small.tif", crafted::encode(photo.scaled(12, 8), "tiff"));
    // The damaged seeds start from the valid encodings above, so their damage is limited to what
    // each crafted helper changes.
    write(images, "cut.jpg", crafted::jpeg_cut_in_half(crafted::encode(photo, "jpeg", 80)));
    write(images, "bad-crc.png", crafted::png_bad_crc(crafted::encode(photo, "png")));
    write(images, "bad-adler.png", crafted::png_bad_adler(crafted::encode(photo, "png")));
    write(images, "pcal-bomb.png", crafted::png_length_bomb("pCAL"));
    write(images, "tiny-huge.jpg", crafted::tiny_huge_jpeg());
    write(images, "tiny-huge.tif", crafted::tiny_huge_tiff());
    write(images, "scan-bomb-small.jpg", crafted::scan_bomb_jpeg(64));
    // Every other kind the program reads, valid and damaged.
    const QImage tiny = photo.scaled(16, 12);
    write(images, "small.heic", crafted::heif_file(tiny, false, 50));
    write(images, "small.avif", crafted::heif_file(tiny, true, 50));
    write(images, "lossy.webp", crafted::encode(photo, "webp", 60));
    write(images, "lossless.webp", crafted::encode(tiny, "webp", 100));
    write(images, "small.ico", crafted::encode(tiny, "ico"));
    write(images, "small.tga", crafted::encode(tiny, "tga"));
    write(images, "cursor.ani", crafted::riff_cursor());
    write(images, "frames.gif", crafted::gif_file(20, 10));
    write(images, "screen-bomb.gif", crafted::gif_file(1, 1, 15000, 15000));
    write(images, "no-trailer.gif", crafted::gif_file(20, 10, 0, 0, false));
    write(images, "wide.png", crafted::flat_png(4096, 1));
    write(images, "comments.jpg", crafted::jpeg_with_comments(crafted::encode(photo, "jpeg", 60), 40));
    write(images, "cut.bmp", crafted::cut(crafted::encode(photo, "bmp"), 0.7));
    write(images, "cut.heic", crafted::cut(crafted::heif_file(tiny, false, 50), 0.6));
    write(images, "cut.webp", crafted::cut(crafted::encode(photo, "webp", 60), 0.6));
    // The intake target starts from the same files.
    for (const QString& name : QDir(images).entryList(QDir::Files)) {
        QDir().mkpath(root + "/intake");
        QFile::copy(images + "/" + name, root + "/intake/" + name);
    }

    const QString exif = root + "/exif_date";
    QFile::copy(images + "/baseline.jpg", exif + "/baseline.jpg");
    QDir().mkpath(exif);
    // The two EXIF dates differ, so a date read from these seeds shows which of the two fields it
    // came from.
    ImageMeta meta;
    meta.has_exif = true;
    meta.exif_datetime = QStringLiteral("2016:07:15 10:20:30");
    meta.exif_datetime_original = QStringLiteral("2015:01:02 03:04:05");
    meta.dpi_x = meta.dpi_y = 300;
    // The same metadata is saved as JPEG, PNG and TIFF, and a failed save ends the program.
    for (const char* type : {"jpg", "png", "tif"})
        if (!image_file::save(exif + "/exif." + type, photo.scaled(16, 8), meta))
            qFatal("cannot write the EXIF seed");
    // Raw date texts, since the date target also parses the first 64 input bytes as a date.
    write(exif, "date.txt", "2016:07:15 10:20:30");
    write(exif, "zero-date.txt", "0000:00:00 00:00:00");

    // Caption seeds cover a plain caption, a placeholder date, angle brackets nested in both name
    // and comment with Cyrillic text, and padding spaces.
    const QString captions = root + "/caption";
    write(captions, "plain", "IMG_0001.jpg <15.07.2016>");
    write(captions, "placeholder", "photo.jpg <__.__.____>");
    write(captions, "brackets", "a<b>c.jpg <Юбилей <50>>");
    write(captions, "spaces", "  x.jpg <  > ");
    return 0;
}
