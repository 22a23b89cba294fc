/*
 * Turns a screen preview into an in-memory JPEG and back. encode shrinks the preview to the box
 * only when it is larger, then compresses it at compact_preview::quality with halved chroma. make
 * decodes that JPEG again, so the pixels kept are those any later decode of the compact form
 * gives.
 */
#include "preview_store.h"

#include "jpeg_decode.h"
#include "jpeg_encode.h"

namespace compact_preview {

QImage reduced(const QImage& preview, QSize box)
{
    if (box.isEmpty() || (preview.width() <= box.width() && preview.height() <= box.height()))
        return preview;
    return preview.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QByteArray encode(const QImage& preview, QSize box)
{
    QByteArray bytes;
    if (!preview.isNull())
        jpeg_encode::encode(reduced(preview, box), quality, 0, 0, {}, bytes, jpeg_encode::Chroma::Halved);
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
    // When encoding or decoding fails, the caller still gets the original preview, with an empty
    // compact form.
    if (image.isNull())
        return PreviewPiece{preview, {}};
    return PreviewPiece{image, compact};
}

} // namespace compact_preview
