#include "png_decode.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include <png.h>

namespace png_decode {

namespace {

const uchar signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Text and the like are of no use here; their chunks are skipped (CRC still checked)
// and never allocated.
constexpr size_t chunk_memory_cap = 8 << 20;

// Deflate turns one bit into at most 258 bytes: no compressed stream inflates by more than
// about 1032 times.
constexpr quint64 deflate_max_ratio = 1100;

quint32 be32(const uchar* p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

struct Reader {
    const uchar* data;
    size_t size;
    size_t at;
};

void read_bytes(png_structp png, png_bytep out, size_t n)
{
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    if (n > r->size - r->at)
        png_error(png, "read past the end");
    std::memcpy(out, r->data + r->at, n);
    r->at += n;
}

struct Guard {
    bool corrupt = false; // a warning about the picture data
    Result result;
};

void on_error(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// libpng reports some damage only as a warning (a bad zlib checksum at the end of the data);
// those name the IDAT chunk. Other warnings (odd colour profiles, text) leave the pixels alone.
void on_warning(png_structp png, png_const_charp message)
{
    auto* g = static_cast<Guard*>(png_get_error_ptr(png));
    if (g && message && (std::strncmp(message, "IDAT", 4) == 0 || std::strstr(message, "CRC")))
        g->corrupt = true;
}


// The largest whole factor by which a w x h picture can shrink and still cover the part of box
// it fits into: rows are averaged in blocks of factor x factor as they are read, so a huge
// picture never needs its whole size in memory.
int shrink_factor(QSize picture, QSize box)
{
    if (!box.isValid() || box.isEmpty())
        return 1;
    const QSize fit = picture.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return std::max(1, std::min(picture.width() / fit.width(), picture.height() / fit.height()));
}

// Reads all height rows (transformed to 32-bit pixels), averaging factor x factor blocks into
// out. row holds one row of the picture, sum one row of out in 4 channels.
void read_shrunk(png_structp png, int height, int factor, png_bytep row, quint32* sum, QImage& out)
{
    const size_t sums = size_t(out.width()) * 4;
    std::fill(sum, sum + sums, 0u);
    const quint32 block = quint32(factor) * quint32(factor);
    for (int y = 0; y < height; ++y) {
        png_read_row(png, row, nullptr);
        if (y >= out.height() * factor)
            continue; // past the last whole block: read for the zlib stream and its checksum
        const png_byte* in = row;
        for (quint32* out = sum; out < sum + sums; out += 4)
            for (int k = 0; k < factor; ++k, in += 4) {
                out[0] += in[0];
                out[1] += in[1];
                out[2] += in[2];
                out[3] += in[3];
            }
        if ((y + 1) % factor != 0)
            continue;
        uchar* line = out.scanLine(y / factor);
        for (size_t i = 0; i < sums; ++i) {
            line[i] = uchar((sum[i] + block / 2) / block);
            sum[i] = 0;
        }
    }
}

// What the file says of its colours: a profile first; an sRGB chunk means sRGB whatever else is
// there; otherwise gamma and primaries.
colour::Description colour_of(png_structp png, png_infop info)
{
    colour::Description d;
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &length) && profile && length > 0) {
        d.icc = QByteArray(reinterpret_cast<const char*>(profile), qsizetype(length));
        return d;
    }
    int intent = 0;
    if (png_get_sRGB(png, info, &intent))
        return d;
    double gamma = 0;
    if (png_get_gAMA(png, info, &gamma) && gamma > 0.01 && gamma < 10) {
        d.has_curve = true;
        d.curve = colour::Curve::Gamma;
        d.gamma = 1.0 / gamma;
    }
    auto& xy = d.primaries;
    if (png_get_cHRM(png, info, &xy[6], &xy[7], &xy[0], &xy[1], &xy[2], &xy[3], &xy[4], &xy[5]))
        d.has_primaries = xy[7] > 0 && xy[1] > 0 && xy[3] > 0 && xy[5] > 0;
    return d;
}

} // namespace

bool is_png(const uchar* data, size_t size)
{
    return size >= 8 && std::memcmp(data, signature, 8) == 0;
}

LoadFailure check_chunks(const uchar* data, size_t size, qint64 max_pixels)
{
    if (!is_png(data, size))
        return LoadFailure::Unsupported;
    size_t at = 8;
    bool first = true;
    quint64 idat_bytes = 0;
    quint64 raw_bytes = 0;
    while (true) {
        if (size - at < 12)
            return LoadFailure::Damaged; // ends before IEND
        const quint32 length = be32(data + at);
        if (length > 0x7FFFFFFFu || length > size - at - 12)
            return LoadFailure::Damaged;
        const uchar* type = data + at + 4;
        const uchar* body = data + at + 8;
        if (first) {
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13)
                return LoadFailure::Damaged;
            const quint64 w = be32(body), h = be32(body + 4);
            const int depth = body[8], colour = body[9];
            if (w == 0 || h == 0)
                return LoadFailure::Damaged;
            if (w * h > quint64(max_pixels))
                return LoadFailure::TooLarge;
            const int channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
            raw_bytes = h * (1 + (w * quint64(channels) * quint64(depth) + 7) / 8);
            first = false;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            idat_bytes += length;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            break;
        }
        at += 12 + size_t(length);
    }
    // An interlaced picture has a few more filter bytes; the ratio leaves room for them.
    if (idat_bytes * deflate_max_ratio + 1024 < raw_bytes)
        return LoadFailure::Damaged;
    return LoadFailure::None;
}

Result decode(const uchar* data, size_t size, qint64 max_pixels, QImage& out, QSize box)
{
    const LoadFailure layout = check_chunks(data, size, max_pixels);
    if (layout != LoadFailure::None)
        return Result{layout, 0, 0};

    Guard guard;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &guard, on_error, on_warning);
    if (!png)
        return Result{LoadFailure::OutOfMemory, 0, 0};
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return Result{LoadFailure::OutOfMemory, 0, 0};
    }
    Reader reader{data, size, 0};
    QImage image; // before setjmp, so that it is whole when a longjmp lands
    png_bytep* volatile rows = nullptr;
    png_bytep volatile row = nullptr;     // one row, when the picture is shrunk as it is read
    quint32* volatile sums = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        png_free(png, rows);
        png_free(png, row);
        png_free(png, sums);
        png_destroy_read_struct(&png, &info, nullptr);
        return Result{LoadFailure::Damaged, 0, 0};
    }
    png_set_read_fn(png, &reader, read_bytes);
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_set_chunk_malloc_max(png, chunk_memory_cap);
    png_set_chunk_cache_max(png, 128);
    png_set_user_limits(png, 1'000'000, 1'000'000);
    png_set_option(png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
    static const png_byte unused[] = "iTXt\0tEXt\0zTXt\0sPLT\0pCAL\0sCAL\0hIST\0tIME\0eXIf\0";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, unused, int(sizeof(unused) / 5));

    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    if (qint64(w) * h > max_pixels) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Result{LoadFailure::TooLarge, 0, 0};
    }
    const int colour = png_get_color_type(png, info);
    const bool alpha = (colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    png_set_expand(png); // palette and low grey depths to 8 bits, tRNS to alpha
    png_set_scale_16(png);
    if (!(colour & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(png);
    if (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        png_set_bgr(png);
        if (!alpha)
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    } else {
        png_set_swap_alpha(png);
        if (!alpha)
            png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(w) * 4)
        png_error(png, "unexpected row layout");

    const int factor = png_get_interlace_type(png, info) == PNG_INTERLACE_NONE ? shrink_factor(QSize(int(w), int(h)), box) : 1;
    image = QImage(int(w) / factor, int(h) / factor, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Result{LoadFailure::OutOfMemory, 0, 0};
    }
    if (factor > 1) {
        row = static_cast<png_bytep>(png_malloc(png, size_t(w) * 4));
        sums = static_cast<quint32*>(png_malloc(png, size_t(image.width()) * 4 * sizeof(quint32)));
        read_shrunk(png, int(h), factor, row, sums, image);
        png_free(png, row);
        row = nullptr;
        png_free(png, sums);
        sums = nullptr;
    } else {
        rows = static_cast<png_bytep*>(png_malloc(png, sizeof(png_bytep) * h));
        for (png_uint_32 y = 0; y < h; ++y)
            rows[y] = image.scanLine(int(y));
        png_read_image(png, rows);
        png_free(png, rows);
        rows = nullptr;
    }
    png_read_end(png, nullptr); // the rest of the zlib stream: its checksum

    Result result;
    result.size = QSize(int(w), int(h));
    png_uint_32 res_x = 0, res_y = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &res_x, &res_y, &unit) && unit == PNG_RESOLUTION_METER && res_x > 0 && res_y > 0) {
        result.dpm_x = int(std::min<png_uint_32>(res_x, 0x7FFFFFFF));
        result.dpm_y = int(std::min<png_uint_32>(res_y, 0x7FFFFFFF));
    }
    result.colour = colour_of(png, info);
    png_destroy_read_struct(&png, &info, nullptr);
    if (guard.corrupt)
        return Result{LoadFailure::Damaged, 0, 0};
    out = std::move(image);
    return result;
}

} // namespace png_decode
