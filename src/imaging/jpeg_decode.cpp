#include "jpeg_decode.h"

#include "colour.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <jerror.h>

namespace jpeg_decode {

namespace {

enum class Stop { None, Error, Warning, Scans };

// Work done by the scans read so far, in 8x8 blocks decoded.
struct Progress {
    jpeg_progress_mgr pub;
    int scan = 0;
    quint64 blocks = 0;
    quint64 budget = 0;
};

struct Guard {
    jpeg_error_mgr pub;
    Progress progress;
    std::jmp_buf jump;
    Stop stop = Stop::None;
    int error_code = 0;
    Result result; // here, not in a local, so that it is in memory when a longjmp lands
};

[[noreturn]] void stop_with(j_common_ptr cinfo, Stop why)
{
    auto* g = reinterpret_cast<Guard*>(cinfo->err);
    g->stop = why;
    g->error_code = cinfo->err->msg_code;
    std::longjmp(g->jump, 1);
}

void on_error(j_common_ptr cinfo)
{
    stop_with(cinfo, Stop::Error);
}

// level -1 is a warning: libjpeg goes on after corrupt data and fills the rest with grey.
void on_message(j_common_ptr cinfo, int level)
{
    if (level < 0)
        stop_with(cinfo, Stop::Warning);
}

void on_output_message(j_common_ptr) {}

// Called for every row of blocks while a multi-scan file is read in.
void on_progress(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor)
        return;
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    auto* p = reinterpret_cast<Progress*>(d->progress);
    if (d->input_scan_number == p->scan)
        return;
    p->scan = d->input_scan_number;
    if (p->scan > max_scans)
        stop_with(cinfo, Stop::Scans);
    for (int c = 0; c < d->comps_in_scan; ++c)
        p->blocks += quint64(d->cur_comp_info[c]->width_in_blocks) * d->cur_comp_info[c]->height_in_blocks;
    if (p->blocks > p->budget)
        stop_with(cinfo, Stop::Scans);
}

LoadFailure failure_for(const Guard& g)
{
    switch (g.stop) {
    case Stop::None:
        return LoadFailure::None;
    case Stop::Warning:
    case Stop::Scans:
        return LoadFailure::Damaged;
    case Stop::Error:
        break;
    }
    switch (g.error_code) {
    case JERR_OUT_OF_MEMORY:
        return LoadFailure::OutOfMemory;
    case JERR_IMAGE_TOO_BIG:
    case JERR_WIDTH_OVERFLOW:
        return LoadFailure::TooLarge;
    case JERR_NO_SOI:
        return LoadFailure::Unsupported;
    default:
        return LoadFailure::Damaged;
    }
}

// Huffman coding spends at least one bit on every 8x8 block of a component in its first scan,
// so the file must hold at least blocks/8 bytes for the smallest component.
bool bytes_can_hold(j_decompress_ptr cinfo, size_t size)
{
    if (cinfo->arith_code)
        return true; // arithmetic coding has no such floor
    quint64 fewest = ~quint64(0);
    for (int c = 0; c < cinfo->num_components; ++c) {
        const jpeg_component_info& comp = cinfo->comp_info[c];
        fewest = std::min(fewest, quint64(comp.width_in_blocks) * comp.height_in_blocks);
    }
    return quint64(size) * 8 >= fewest;
}

// Qt's reader turns CMYK (as stored by Adobe: inverted) into RGB with these products.
void cmyk_row_to_rgb(const JSAMPLE* in, QRgb* out, JDIMENSION width)
{
    for (JDIMENSION i = 0; i < width; ++i, in += 4) {
        const int k = in[3];
        *out++ = qRgb(k * in[0] / 255, k * in[1] / 255, k * in[2] / 255);
    }
}

} // namespace

bool is_jpeg(const uchar* data, size_t size)
{
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

int scale_for(QSize full_size, QSize box)
{
    if (box.isEmpty() || full_size.isEmpty())
        return 1;
    const double fit = std::min(double(box.width()) / full_size.width(), double(box.height()) / full_size.height());
    for (int denom : {8, 4, 2})
        if (1.0 / denom >= fit)
            return denom;
    return 1;
}

Result decode(const uchar* data, size_t size, int scale_denom, qint64 max_pixels, QImage& out, QRect region,
              int eighths)
{
    if (!is_jpeg(data, size))
        return Result{LoadFailure::Unsupported, {}, 0, 0};

    jpeg_decompress_struct cinfo;
    Guard guard;
    Result& result = guard.result;
    cinfo.err = jpeg_std_error(&guard.pub);
    guard.pub.error_exit = on_error;
    guard.pub.emit_message = on_message;
    guard.pub.output_message = on_output_message;
    // Filled in only after setjmp; kept in memory so a longjmp leaves them readable.
    QImage image;
    colour::CmykRows cmyk_profile;
    if (setjmp(guard.jump)) {
        jpeg_destroy_decompress(&cinfo);
        result.failure = failure_for(guard);
        return result;
    }
    jpeg_create_decompress(&cinfo);
    guard.progress.pub.progress_monitor = on_progress;
    cinfo.progress = &guard.progress.pub;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF); // the ICC profile's chunks
    jpeg_read_header(&cinfo, TRUE);
    {
        JOCTET* icc = nullptr;
        unsigned int icc_size = 0;
        if (jpeg_read_icc_profile(&cinfo, &icc, &icc_size) && icc) {
            result.icc = QByteArray(reinterpret_cast<const char*>(icc), qsizetype(icc_size));
            std::free(icc);
        }
    }

    result.full_size = QSize(int(cinfo.image_width), int(cinfo.image_height));
    if (qint64(cinfo.image_width) * cinfo.image_height > max_pixels) {
        jpeg_destroy_decompress(&cinfo);
        result.failure = LoadFailure::TooLarge;
        return result;
    }
    if (!bytes_can_hold(&cinfo, size)) {
        jpeg_destroy_decompress(&cinfo);
        result.failure = LoadFailure::Damaged;
        return result;
    }
    quint64 all_blocks = 0;
    for (int c = 0; c < cinfo.num_components; ++c)
        all_blocks += quint64(cinfo.comp_info[c].width_in_blocks) * cinfo.comp_info[c].height_in_blocks;
    guard.progress.budget = max_passes * all_blocks;
    if (cinfo.saw_JFIF_marker && (cinfo.density_unit == 1 || cinfo.density_unit == 2) && cinfo.X_density > 0 &&
        cinfo.Y_density > 0) {
        result.dpi_x = cinfo.density_unit == 1 ? cinfo.X_density : cinfo.X_density * 2.54;
        result.dpi_y = cinfo.density_unit == 1 ? cinfo.Y_density : cinfo.Y_density * 2.54;
    }

    QImage::Format format = QImage::Format_RGB32;
    bool cmyk = false;
    switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        cinfo.out_color_space = JCS_GRAYSCALE;
        format = QImage::Format_Grayscale8;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        cinfo.out_color_space = JCS_CMYK;
        cmyk = true;
        break;
    default:
        // libjpeg-turbo writes straight into QImage's 32-bit pixels, alpha byte 0xFF.
        cinfo.out_color_space = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
        break;
    }
    cinfo.scale_num = 1;
    cinfo.scale_denom = (scale_denom == 2 || scale_denom == 4 || scale_denom == 8) ? unsigned(scale_denom) : 1;
    const bool by_eighths = cinfo.scale_denom == 1 && eighths >= 1 && eighths < 8;
    if (by_eighths) {
        cinfo.scale_num = unsigned(eighths);
        cinfo.scale_denom = 8;
    }
    if (region.isValid())
        region &= QRect(0, 0, int(cinfo.image_width), int(cinfo.image_height));
    if (region.isValid() && by_eighths) {
        // The part's edges at the reduced scale, to the nearest whole pixel.
        auto at = [&](int v) { return int((qint64(v) * eighths + 4) / 8); };
        region = QRect(QPoint(at(region.left()), at(region.top())),
                       QPoint(at(region.left() + region.width()) - 1, at(region.top() + region.height()) - 1));
    } else if (region.isValid() && cinfo.scale_denom != 1) {
        region = QRect(); // previews are whole pictures
    }
    jpeg_start_decompress(&cinfo);
    const QRect whole(0, 0, int(cinfo.output_width), int(cinfo.output_height));
    if (region.isValid())
        region &= whole;
    if (region == whole || region.isEmpty())
        region = QRect();

    // The rows and columns decoded: the region with a margin, which holds what upsampling
    // near its edges reads; libjpeg widens the columns to whole blocks.
    JDIMENSION x0 = 0, columns = cinfo.output_width;
    JDIMENSION y0 = 0, y_end = cinfo.output_height;
    if (region.isValid()) {
        constexpr int margin = 32;
        x0 = JDIMENSION(std::max(0, region.x() - margin));
        columns = JDIMENSION(std::min(whole.width(), region.x() + region.width() + margin)) - x0;
        jpeg_crop_scanline(&cinfo, &x0, &columns);
        y0 = JDIMENSION(region.y());
        y_end = JDIMENSION(region.y() + region.height());
    }
    const QSize out_size = region.isValid() ? region.size() : QSize(int(cinfo.output_width), int(cinfo.output_height));
    image = QImage(out_size, format);
    if (image.isNull()) {
        jpeg_destroy_decompress(&cinfo);
        result.failure = LoadFailure::OutOfMemory;
        return result;
    }
    const int pixel_bytes = cmyk ? 4 : image.depth() / 8;
    // Rows land straight in the picture unless they need converting or cutting.
    const bool direct = !cmyk && !region.isValid();
    JSAMPARRAY row_buffer =
        direct ? nullptr
               : (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                            JDIMENSION(cinfo.output_width * JDIMENSION(pixel_bytes)), 1);
    const int cut_from = region.isValid() ? region.x() - int(x0) : 0;
    // Adobe's writers store CMYK inverted and say so by their marker.
    if (cmyk)
        cmyk_profile.open(result.icc, cinfo.saw_Adobe_marker);
    if (y0 > 0)
        jpeg_skip_scanlines(&cinfo, y0);
    while (cinfo.output_scanline < y_end) {
        const int y = int(cinfo.output_scanline - y0);
        if (direct) {
            JSAMPROW row = image.scanLine(y);
            jpeg_read_scanlines(&cinfo, &row, 1);
            continue;
        }
        jpeg_read_scanlines(&cinfo, row_buffer, 1);
        const JSAMPLE* from = row_buffer[0] + qsizetype(cut_from) * pixel_bytes;
        if (cmyk && cmyk_profile.valid())
            cmyk_profile.convert(from, reinterpret_cast<QRgb*>(image.scanLine(y)), out_size.width());
        else if (cmyk)
            cmyk_row_to_rgb(from, reinterpret_cast<QRgb*>(image.scanLine(y)), JDIMENSION(out_size.width()));
        else
            std::memcpy(image.scanLine(y), from, size_t(out_size.width()) * size_t(pixel_bytes));
    }
    if (cinfo.output_scanline < cinfo.output_height) {
        // The rows below are entropy-decoded all the same, so that damage there is seen; a skip
        // to the very end would stop reading, so the last row is read.
        if (cinfo.output_height - cinfo.output_scanline > 1)
            jpeg_skip_scanlines(&cinfo, cinfo.output_height - cinfo.output_scanline - 1);
        jpeg_read_scanlines(&cinfo, row_buffer, 1);
    }
    // Reads on to the end marker: a file cut after its last row still warns here.
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    out = std::move(image);
    return result;
}

} // namespace jpeg_decode
