// The whole intake of one dropped file: the private copy and its preview, the metadata, the
// photo with its thumbnail, and the full picture as composition renders it.
#include "photo.h"
#include "run_folder.h"
#include "unit_thumb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

namespace {
QTemporaryDir* work = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // Files on a memory file system where there is one: thousands of runs a minute.
    work = new QTemporaryDir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/vesmark-fuzz-XXXXXX")
                                                                        : QDir::tempPath() + "/vesmark-fuzz-XXXXXX");
    run_folder::set_base(work->filePath(QStringLiteral("runs")));
    photo_cache::set_preview_box(QSize(640, 480));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The extension picks the readers that go by it (TGA) for a share of the inputs.
    static const char* const extensions[] = {"jpg", "png", "gif", "bmp", "tga", "webp", "heic", "tif"};
    const QString dropped = work->filePath(QStringLiteral("dropped.") + extensions[size > 0 ? data[size - 1] % 8 : 0]);
    {
        QFile f(dropped);
        if (!f.open(QIODevice::WriteOnly) || f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            __builtin_trap();
    }
    PhotoSource source = read_photo_source(dropped, run_folder::path(), photo_cache::preview_box());
    const bool refused = source.copy.isEmpty();
    if (refused != source.preview.isNull() || (refused && source.error.isEmpty() && size > 0))
        __builtin_trap();
    const std::shared_ptr<Photo> photo = make_photo(std::move(source));
    if (photo) {
        const QImage thumb = thumb_picture(photo->screen_picture(), photo->source_size());
        if (thumb.isNull() || thumb.width() > 1500 || thumb.height() > 1500)
            __builtin_trap();
        // Full size only for small pictures: the decode of a valid huge one is not the question.
        if (qint64(photo->source_size().width()) * photo->source_size().height() <= 4'000'000)
            (void)photo->full();
        discard_photo_source(PhotoSource{photo->source()});
    }
    QFile::remove(dropped);
    return 0;
}
