// Image loading from bytes: every decoder and check behind image_file::load.
#include "image_file.h"

#include <QCoreApplication>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv); // plugin paths for Qt's readers
    // Qt's readers log every oddity of a bad file; at thousands of files a second that is noise.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QImage image;
    ImageMeta meta;
    LoadFailure failure = LoadFailure::None;
    // TGA is known by its extension only; the first byte picks it for a share of the inputs.
    const QString extension = size > 0 && data[0] % 8 == 0 ? QStringLiteral("tga") : QString();
    const bool loaded = image_file::load_bytes(bytes, extension, image, meta, &failure);
    if (loaded != (failure == LoadFailure::None) || (loaded && image.isNull()))
        __builtin_trap();
    return 0;
}
