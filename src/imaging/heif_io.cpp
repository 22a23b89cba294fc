#include "heif_io.h"

#include <libheif/heif.h>

#include <QThread>

#include <algorithm>
#include <memory>

namespace heif_io {

namespace {

void set_error(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

quint32 be32(const QByteArray& data, qsizetype at)
{
    const auto* b = reinterpret_cast<const uchar*>(data.constData()) + at;
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

bool still_image_brand(const QByteArray& brand)
{
    // heic/heix: HEVC 8 and 10 bit; heim/heis: multi-layer and scalable HEVC; mif1: any HEIF
    // still image; avif: AV1. Sequences (msf1, hevc, avis) carry a still picture only as one of
    // these brands.
    static const char* const brands[] = {"heic", "heix", "heim", "heis", "mif1", "avif"};
    for (const char* b : brands)
        if (brand == b)
            return true;
    return false;
}

struct ContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleFree {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};
struct ImageFree {
    void operator()(heif_image* i) const { heif_image_release(i); }
};

QString reason(const heif_error& e)
{
    return QStringLiteral("файл HEIF/AVIF повреждён или не поддерживается (%1)").arg(QString::fromUtf8(e.message));
}

// The file's colours: an ICC profile (phones write Display P3 so), or primaries and a transfer
// curve in an nclx box.
colour::Description colour_of(const heif_image_handle* handle)
{
    colour::Description d;
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
    if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
        const size_t size = heif_image_handle_get_raw_color_profile_size(handle);
        if (size > 0 && size < (64u << 20)) {
            QByteArray icc(qsizetype(size), Qt::Uninitialized);
            if (heif_image_handle_get_raw_color_profile(handle, icc.data()).code == heif_error_Ok)
                d.icc = icc;
        }
        return d;
    }
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || !nclx)
        return d;
    if (nclx->color_primaries != heif_color_primaries_unspecified) {
        d.has_primaries = true;
        d.primaries = {nclx->color_primary_red_x,   nclx->color_primary_red_y,  nclx->color_primary_green_x,
                       nclx->color_primary_green_y, nclx->color_primary_blue_x, nclx->color_primary_blue_y,
                       nclx->color_primary_white_x, nclx->color_primary_white_y};
    }
    // Video curves (BT.709, 601, 2020) are shown as sRGB by every photo viewer; HDR curves have no
    // print rendering here and are taken the same way.
    switch (nclx->transfer_characteristics) {
    case heif_transfer_characteristic_linear:
        d.has_curve = true;
        d.curve = colour::Curve::Linear;
        break;
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_M:
        d.has_curve = true;
        d.curve = colour::Curve::Gamma;
        d.gamma = 2.2;
        break;
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_B_G:
        d.has_curve = true;
        d.curve = colour::Curve::Gamma;
        d.gamma = 2.8;
        break;
    default:
        break;
    }
    heif_nclx_color_profile_free(nclx);
    return d;
}

} // namespace

bool is_heif(const QByteArray& head)
{
    if (head.size() < 16 || head.mid(4, 4) != "ftyp")
        return false;
    const qsizetype box = qMin<qsizetype>(be32(head, 0), head.size());
    if (still_image_brand(head.mid(8, 4)))
        return true;
    // after the major brand and the minor version: the compatible brands
    for (qsizetype at = 16; at + 4 <= box; at += 4)
        if (still_image_brand(head.mid(at, 4)))
            return true;
    return false;
}

bool read(const QByteArray& data, qint64 max_pixels, QImage& image, QString* error, colour::Description* colour)
{
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context) {
        set_error(error, QStringLiteral("недостаточно памяти"));
        return false;
    }
    // A phone's photo is a grid of tiles: decoded on both cores.
    heif_context_set_max_decoding_threads(context.get(), std::max(2, QThread::idealThreadCount()));
    // Reads the boxes only; the coded picture data is read when it is decoded.
    heif_error e = heif_context_read_from_memory_without_copy(context.get(), data.constData(), size_t(data.size()), nullptr);
    if (e.code != heif_error_Ok) {
        set_error(error, reason(e));
        return false;
    }
    heif_image_handle* raw_handle = nullptr;
    e = heif_context_get_primary_image_handle(context.get(), &raw_handle);
    if (e.code != heif_error_Ok) {
        set_error(error, reason(e));
        return false;
    }
    std::unique_ptr<heif_image_handle, HandleFree> handle(raw_handle);

    // The declared size (after the rotation) decides before a single pixel is allocated.
    const qint64 w = heif_image_handle_get_width(handle.get());
    const qint64 h = heif_image_handle_get_height(handle.get());
    if (w <= 0 || h <= 0) {
        set_error(error, QStringLiteral("файл HEIF/AVIF без размера изображения"));
        return false;
    }
    if (w * h > max_pixels) {
        set_error(error, QStringLiteral("слишком большое изображение: %1 x %2 точек").arg(w).arg(h));
        return false;
    }

    const bool alpha = heif_image_handle_has_alpha_channel(handle.get());
    heif_image* raw_image = nullptr;
    // Default options apply irot/imir and the clean aperture: the picture as every viewer shows
    // it. Strict: what the decoders would only warn about (damaged coded data) is an error.
    std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    if (options)
        options->strict_decoding = 1;
    e = heif_decode_image(handle.get(), &raw_image, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
    std::unique_ptr<heif_image, ImageFree> decoded(raw_image); // released on every path
    if (e.code != heif_error_Ok || !raw_image) {
        set_error(error, reason(e));
        return false;
    }
    if (heif_image_get_decoding_warnings(decoded.get(), 0, nullptr, 0) > 0) {
        heif_error warning{};
        heif_image_get_decoding_warnings(decoded.get(), 0, &warning, 1);
        set_error(error, reason(warning));
        return false;
    }
    const int width = heif_image_get_width(decoded.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(decoded.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
    if (!plane || width <= 0 || height <= 0 || heif_image_get_bits_per_pixel_range(decoded.get(), heif_channel_interleaved) != 8) {
        set_error(error, QStringLiteral("файл HEIF/AVIF: декодер не выдал изображение"));
        return false;
    }
    const QImage view(plane, width, height, stride, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    QImage result = view.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (result.isNull()) {
        set_error(error, QStringLiteral("недостаточно памяти"));
        return false;
    }
    if (colour)
        *colour = colour_of(handle.get());
    image = std::move(result);
    return true;
}

} // namespace heif_io
