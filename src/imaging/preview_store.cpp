#include "preview_store.h"

#include "jpeg_decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace compact_preview {

namespace {
struct Guard {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void on_error(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<Guard*>(cinfo->err)->jump, 1);
}

void on_message(j_common_ptr, int) {}
} // namespace

QImage reduced(const QImage& preview, QSize box)
{
    if (box.isEmpty() || (preview.width() <= box.width() && preview.height() <= box.height()))
        return preview;
    return preview.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QByteArray encode(const QImage& preview, QSize box)
{
    if (preview.isNull())
        return {};
    const QImage fitted = reduced(preview, box);
    const bool gray = fitted.format() == QImage::Format_Grayscale8;
    const QImage in = gray || fitted.format() == QImage::Format_RGB32
                          ? fitted
                          : fitted.convertToFormat(QImage::Format_RGB32);
    if (in.isNull())
        return {};
    jpeg_compress_struct c{};
    Guard guard;
    c.err = jpeg_std_error(&guard.pub);
    guard.pub.error_exit = on_error;
    guard.pub.emit_message = on_message;
    // Volatile: read after a longjmp.
    unsigned char* volatile buffer = nullptr;
    unsigned long volatile size = 0;
    if (setjmp(guard.jump)) {
        jpeg_destroy_compress(&c);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long out_size = 0;
    jpeg_mem_dest(&c, &out, &out_size);
    buffer = out;
    c.image_width = JDIMENSION(in.width());
    c.image_height = JDIMENSION(in.height());
    c.input_components = gray ? 1 : 4;
    c.in_color_space = gray ? JCS_GRAYSCALE : JCS_EXT_BGRX; // QRgb in memory, little-endian
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    c.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        auto* row = const_cast<JSAMPLE*>(in.constScanLine(int(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    buffer = out;
    size = out_size;
    QByteArray bytes(reinterpret_cast<const char*>(buffer), qsizetype(size));
    jpeg_destroy_compress(&c);
    std::free(buffer);
    return bytes;
}

QImage decode(const QByteArray& data)
{
    if (data.isEmpty())
        return {};
    QImage out;
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    // The picture is ours and no larger than a screen; the limit only keeps the decoder's contract.
    const jpeg_decode::Result r = jpeg_decode::decode(bytes, size_t(data.size()), 1, qint64(1) << 28, out);
    if (r.failure != LoadFailure::None)
        return {};
    return out;
}

PreviewPiece make(const QImage& preview, QSize box)
{
    QByteArray compact = encode(preview, box);
    QImage image = decode(compact);
    if (image.isNull())
        return PreviewPiece{preview, {}};
    return PreviewPiece{image, compact};
}

} // namespace compact_preview
