/*
 * Encodes a QImage into JPEG bytes in memory with libjpeg, and reads back the sampling factors of
 * each component from a JPEG's header. Both functions send libjpeg's fatal errors through Guard:
 * on_error longjmps back to the setjmp in the calling function, which destroys the libjpeg object
 * and returns failure, and output_message is silenced. encode feeds QImage rows straight into
 * libjpeg, and can force 1x1 sampling on every component, write a JFIF density and embed an ICC
 * profile.
 */
#include "jpeg_encode.h"

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace jpeg_encode {

namespace {

// pub must stay the first member: libjpeg's err pointer points at pub, and on_error casts it back
// to the whole Guard to reach jump.
struct Guard {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// libjpeg expects error_exit never to return, so control jumps back to the setjmp in encode or
// sampling_factors.
[[noreturn]] void on_error(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<Guard*>(cinfo->err)->jump, 1);
}

void on_output_message(j_common_ptr) {}

} // namespace

bool encode(const QImage& image, int quality, double dpi_x, double dpi_y, const QByteArray& icc, QByteArray& out,
            Chroma chroma)
{
    if (image.isNull())
        return false;
    const bool grey = image.format() == QImage::Format_Grayscale8;
    QImage source = image;
    // Grayscale8, RGB32 and ARGB32 go in as they are, since the fourth byte is skipped anyway;
    // every other format is converted to RGB32.
    if (!grey && source.format() != QImage::Format_RGB32 && source.format() != QImage::Format_ARGB32)
        source = image.convertToFormat(QImage::Format_RGB32);
    if (source.isNull())
        return false;

    jpeg_compress_struct cinfo;
    Guard guard;
    cinfo.err = jpeg_std_error(&guard.pub);
    guard.pub.error_exit = on_error;
    guard.pub.output_message = on_output_message;
    unsigned char* buffer = nullptr; // libjpeg grows it; freed here whatever happens
    unsigned long size = 0;
    // Nonzero only when on_error jumped here; buffer may then hold part of the output, and out has
    // not been touched.
    if (setjmp(guard.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(source.width());
    cinfo.image_height = JDIMENSION(source.height());
    if (grey) {
        cinfo.input_components = 1;
        cinfo.in_color_space = JCS_GRAYSCALE;
    } else {
        // QImage's 32-bit pixels straight in; the fourth byte is skipped.
        cinfo.input_components = 4;
        cinfo.in_color_space = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    }
    // The defaults depend on in_color_space, so it must be set first; quality comes after, or the
    // defaults would reset the tables. TRUE keeps quantization values within baseline's 8-bit
    // range.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // jpeg_set_defaults gives a colour picture 2x2 luma sampling (4:2:0); making every factor 1
    // keeps chroma at full resolution (4:4:4).
    for (int c = 0; chroma == Chroma::Whole && c < cinfo.num_components; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    if (dpi_x > 0 && dpi_y > 0) {
        cinfo.write_JFIF_header = TRUE;
        cinfo.density_unit = 1; // dots per inch
        // Clamped to the 16-bit field before rounding, so 299.6 dpi is stored as 300.
        cinfo.X_density = UINT16(std::lround(std::min(dpi_x, 65535.0)));
        cinfo.Y_density = UINT16(std::lround(std::min(dpi_y, 65535.0)));
    }
    jpeg_start_compress(&cinfo, TRUE);
    // Markers must be written after jpeg_start_compress and before the first scanline.
    if (!grey && !icc.isEmpty())
        jpeg_write_icc_profile(&cinfo, reinterpret_cast<const JOCTET*>(icc.constData()), unsigned(icc.size()));
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg's row type is non-const, but rows are only read.
        JSAMPROW row = const_cast<JSAMPROW>(source.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Appended: bytes already in out are kept.
    out.append(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return true;
}

// Reads only the header; any libjpeg error, non-JPEG data included, gives an empty list. A 4:2:0
// colour file gives {2,2}, {1,1}, {1,1}.
QList<QPair<int, int>> sampling_factors(const QByteArray& jpeg)
{
    QList<QPair<int, int>> factors;
    jpeg_decompress_struct cinfo;
    Guard guard;
    cinfo.err = jpeg_std_error(&guard.pub);
    guard.pub.error_exit = on_error;
    guard.pub.output_message = on_output_message;
    if (setjmp(guard.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return {};
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.constData()), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    for (int c = 0; c < cinfo.num_components; ++c)
        factors.append({cinfo.comp_info[c].h_samp_factor, cinfo.comp_info[c].v_samp_factor});
    jpeg_destroy_decompress(&cinfo);
    return factors;
}

} // namespace jpeg_encode
