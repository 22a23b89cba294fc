#pragma once
// Hostile and damaged image files, made byte by byte: the cases of the hostile-file table and
// the fuzzers' seeds. Each function returns the whole file.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>

#include <cstdio>

#include <jpeglib.h>

namespace crafted {

inline quint32 crc32(const QByteArray& bytes)
{
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (char ch : bytes)
        c = table[(c ^ quint8(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

inline void put_be32(QByteArray& out, quint32 v)
{
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

inline void put_be16(QByteArray& out, quint32 v)
{
    out.append(char(v >> 8)).append(char(v));
}

// Something like a photo: smooth colour with noise, so that compressed data is large.
inline QImage noisy_image(int w, int h, quint32 seed = 7)
{
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator rg(seed);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int n = int(rg.bounded(40));
            line[x] = qRgb((x + n) & 255, (y + n) & 255, (x * y / 64 + n) & 255);
        }
    }
    return img;
}

inline QByteArray encode(const QImage& image, const char* format, int quality = -1)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    writer.write(image);
    return out;
}

enum class JpegKind { Baseline, Progressive, Grey, Cmyk, Restart, Chroma444, Chroma422 };

// JPEG through libjpeg's encoder, for the kinds Qt's writer does not make.
inline QByteArray libjpeg_file(const QImage& source, JpegKind kind, int quality = 90)
{
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* mem = nullptr;
    unsigned long mem_size = 0;
    jpeg_mem_dest(&cinfo, &mem, &mem_size);
    cinfo.image_width = JDIMENSION(rgb.width());
    cinfo.image_height = JDIMENSION(rgb.height());
    const int components = kind == JpegKind::Grey ? 1 : kind == JpegKind::Cmyk ? 4 : 3;
    cinfo.input_components = components;
    cinfo.in_color_space = kind == JpegKind::Grey ? JCS_GRAYSCALE : kind == JpegKind::Cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (kind == JpegKind::Progressive)
        jpeg_simple_progression(&cinfo);
    if (kind == JpegKind::Restart)
        cinfo.restart_in_rows = 1;
    if (kind == JpegKind::Chroma444 || kind == JpegKind::Chroma422) {
        cinfo.comp_info[0].h_samp_factor = kind == JpegKind::Chroma422 ? 2 : 1;
        cinfo.comp_info[0].v_samp_factor = 1;
    }
    if (kind == JpegKind::Cmyk)
        cinfo.write_Adobe_marker = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(size_t(rgb.width()) * components);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uchar* in = rgb.constScanLine(int(cinfo.next_scanline));
        for (int x = 0; x < rgb.width(); ++x) {
            const int r = in[3 * x], g = in[3 * x + 1], b = in[3 * x + 2];
            if (kind == JpegKind::Grey) {
                row[x] = JSAMPLE((r * 299 + g * 587 + b * 114) / 1000);
            } else if (kind == JpegKind::Cmyk) {
                // Adobe stores inverted CMYK; k as the brightest channel
                const int k = std::max({r, g, b});
                row[4 * x] = JSAMPLE(k ? r * 255 / k : 0);
                row[4 * x + 1] = JSAMPLE(k ? g * 255 / k : 0);
                row[4 * x + 2] = JSAMPLE(k ? b * 255 / k : 0);
                row[4 * x + 3] = JSAMPLE(k);
            } else {
                row[3 * x] = JSAMPLE(r);
                row[3 * x + 1] = JSAMPLE(g);
                row[3 * x + 2] = JSAMPLE(b);
            }
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray out(reinterpret_cast<const char*>(mem), qsizetype(mem_size));
    std::free(mem);
    return out;
}

// Bits of entropy-coded JPEG data, with 0xFF stuffed and the end padded with ones.
struct BitWriter {
    QByteArray out;
    quint32 acc = 0;
    int n = 0;
    void put(quint32 bits, int length)
    {
        for (int i = length - 1; i >= 0; --i) {
            acc = (acc << 1) | ((bits >> i) & 1);
            if (++n == 8) {
                out.append(char(acc));
                if ((acc & 0xFF) == 0xFF)
                    out.append('\0');
                acc = 0;
                n = 0;
            }
        }
    }
    QByteArray finish()
    {
        while (n != 0)
            put(1, 1);
        return out;
    }
};

// A 6000 x 6000 progressive JPEG of grey with thousands of valid scans: every AC coefficient of
// every component refined bit by bit (14 scans each). Each scan costs the decoder a pass over
// all 562500 blocks; all of them take minutes. About 350 KB.
inline QByteArray scan_bomb_jpeg(int side = 6000)
{
    QByteArray f("\xFF\xD8", 2);
    f.append("\xFF\xDB", 2);
    put_be16(f, 67);
    f.append('\0').append(64, '\x01');
    f.append("\xFF\xC2", 2);
    put_be16(f, 17);
    f.append('\x08');
    put_be16(f, quint32(side));
    put_be16(f, quint32(side));
    f.append('\x03');
    for (char c = 1; c <= 3; ++c)
        f.append(c).append('\x11').append('\0');
    // DC table: the one symbol "category 0" as the code 0
    f.append("\xFF\xC4", 2);
    put_be16(f, 2 + 1 + 16 + 1);
    f.append('\x00').append('\x01').append(15, '\0').append('\0');
    // AC table: EOB runs EOB0..EOB14 as the codes 0000..1110
    f.append("\xFF\xC4", 2);
    put_be16(f, 2 + 1 + 16 + 15);
    f.append('\x10').append(3, '\0').append('\x0F').append(12, '\0');
    for (int r = 0; r <= 14; ++r)
        f.append(char(r << 4));

    const quint32 blocks = quint32(side / 8) * quint32(side / 8);
    // DC of all three components, interleaved: one bit per block
    f.append("\xFF\xDA", 2);
    put_be16(f, 12);
    f.append('\x03');
    for (char c = 1; c <= 3; ++c)
        f.append(c).append('\0');
    f.append('\0').append('\0').append('\0');
    {
        BitWriter bits;
        for (quint32 i = 0; i < blocks * 3; ++i)
            bits.put(0, 1);
        f.append(bits.finish());
    }
    auto ac_scan = [&](char component, int k, int ah, int al) {
        f.append("\xFF\xDA", 2);
        put_be16(f, 8);
        f.append('\x01').append(component).append('\0');
        f.append(char(k)).append(char(k)).append(char((ah << 4) | al));
        BitWriter bits;
        quint32 left = blocks;
        while (left > 0) {
            const quint32 run = std::min<quint32>(left, 32767);
            int r = 0;
            while ((2u << r) <= run)
                ++r;
            bits.put(quint32(r), 4);
            bits.put(run - (1u << r), r);
            left -= run;
        }
        f.append(bits.finish());
    };
    for (char c = 1; c <= 3; ++c)
        for (int k = 1; k <= 63; ++k) {
            ac_scan(c, k, 0, 13);
            for (int a = 13; a >= 1; --a)
                ac_scan(c, k, a, a - 1);
        }
    f.append("\xFF\xD9", 2);
    return f;
}

// A small JPEG whose header claims width x height and whose scan is empty.
inline QByteArray tiny_huge_jpeg(int side = 15800)
{
    QByteArray f = encode(QImage(16, 16, QImage::Format_Grayscale8), "jpeg", 50);
    const qsizetype sof = f.indexOf("\xFF\xC0");
    f[sof + 5] = char(side >> 8);
    f[sof + 6] = char(side);
    f[sof + 7] = char(side >> 8);
    f[sof + 8] = char(side);
    const qsizetype sos = f.indexOf("\xFF\xDA");
    const int sos_length = (quint8(f[sos + 2]) << 8) | quint8(f[sos + 3]);
    f.truncate(sos + 2 + sos_length);
    f.append("\xFF\xD9", 2);
    return f;
}

// Half of a JPEG with the end marker put back.
inline QByteArray jpeg_cut_in_half(const QByteArray& jpeg)
{
    return jpeg.left(jpeg.size() / 2).append("\xFF\xD9", 2);
}

// A JPEG with 64 KB of its scan data zeroed in the middle.
inline QByteArray jpeg_zeroed_middle(QByteArray jpeg)
{
    const qsizetype from = jpeg.size() / 2 - 32768;
    for (qsizetype i = from; i < from + 65536; ++i)
        jpeg[i] = '\0';
    return jpeg;
}

inline QByteArray png_chunk(const char* type, const QByteArray& body)
{
    QByteArray c;
    put_be32(c, quint32(body.size()));
    const QByteArray typed = QByteArray(type, 4) + body;
    c.append(typed);
    put_be32(c, crc32(typed));
    return c;
}

inline QByteArray png_signature()
{
    return QByteArray("\x89PNG\r\n\x1A\n", 8);
}

inline QByteArray png_ihdr(quint32 w, quint32 h)
{
    QByteArray body;
    put_be32(body, w);
    put_be32(body, h);
    body.append('\x08').append('\x02').append(3, '\0'); // 8-bit RGB
    return png_chunk("IHDR", body);
}

// 57 bytes: a chunk that declares 0x7FFFFFFF bytes of type (pCAL, iTXt).
inline QByteArray png_length_bomb(const char* type)
{
    QByteArray f = png_signature() + png_ihdr(64, 64);
    put_be32(f, 0x7FFFFFFFu);
    f.append(type, 4);
    f.append(16, 'A');
    return f;
}

// Position of the body of the first (or last) chunk of type in a PNG; -1 when none.
inline qsizetype png_find_chunk(const QByteArray& png, const char* type, bool last = false, quint32* length = nullptr)
{
    qsizetype at = 8, found = -1;
    while (at + 12 <= png.size()) {
        const quint32 n = (quint32(quint8(png[at])) << 24) | (quint32(quint8(png[at + 1])) << 16) |
                          (quint32(quint8(png[at + 2])) << 8) | quint32(quint8(png[at + 3]));
        if (png.mid(at + 4, 4) == QByteArray(type, 4)) {
            found = at + 8;
            if (length)
                *length = n;
            if (!last)
                return found;
        }
        at += 12 + qsizetype(n);
    }
    return found;
}

// A good PNG with one byte of its picture data changed and the CRC left as it was.
inline QByteArray png_bad_crc(QByteArray png)
{
    quint32 n = 0;
    const qsizetype body = png_find_chunk(png, "IDAT", false, &n);
    png[body + qsizetype(n / 2)] = char(png[body + qsizetype(n / 2)] ^ 0x20);
    return png;
}

// A good PNG whose zlib checksum (the last 4 bytes of its picture data) is wrong, the chunk's
// CRC made to match, so only zlib can tell.
inline QByteArray png_bad_adler(QByteArray png)
{
    quint32 n = 0;
    const qsizetype body = png_find_chunk(png, "IDAT", true, &n);
    png[body + qsizetype(n) - 1] = char(png[body + qsizetype(n) - 1] ^ 0x5A);
    const quint32 crc = crc32(png.mid(body - 4, qsizetype(n) + 4));
    const qsizetype at = body + qsizetype(n);
    png[at] = char(crc >> 24);
    png[at + 1] = char(crc >> 16);
    png[at + 2] = char(crc >> 8);
    png[at + 3] = char(crc);
    return png;
}

// A TIFF of a few bytes whose one strip claims to hold a side x side grey picture.
inline QByteArray tiny_huge_tiff(int side = 15000, bool strip_inside_file = false)
{
    QByteArray f("II*\0", 4);
    auto le16 = [&](quint32 v) { f.append(char(v)).append(char(v >> 8)); };
    auto le32 = [&](quint32 v) { le16(v & 0xFFFF); le16(v >> 16); };
    le32(8);
    const int entries = 9;
    le16(entries);
    auto entry = [&](quint32 tag, quint32 type, quint32 count, quint32 value) {
        le16(tag);
        le16(type);
        le32(count);
        le32(value);
    };
    const quint32 data_at = 8 + 2 + entries * 12 + 4;
    entry(256, 4, 1, quint32(side));           // ImageWidth
    entry(257, 4, 1, quint32(side));           // ImageLength
    entry(258, 3, 1, 8);                       // BitsPerSample
    entry(259, 3, 1, strip_inside_file ? 32773 : 1); // Compression: PackBits / none
    entry(262, 3, 1, 1);                       // BlackIsZero
    entry(273, 4, 1, data_at);                 // StripOffsets
    entry(277, 3, 1, 1);                       // SamplesPerPixel
    entry(278, 4, 1, quint32(side));           // RowsPerStrip
    entry(279, 4, 1, strip_inside_file ? 4 : quint32(side) * quint32(side)); // StripByteCounts
    le32(0);
    f.append("\xFE\x80\xFE\x80", 4); // PackBits: 2 x 129 bytes of 0x80
    return f;
}

inline void put_le16(QByteArray& out, quint32 v)
{
    out.append(char(v)).append(char(v >> 8));
}

inline void put_le32(QByteArray& out, quint32 v)
{
    put_le16(out, v & 0xFFFF);
    put_le16(out, v >> 16);
}

// A GIF of a w x h picture of grey levels (pixel i is i & 255) at (0, 0) on a screen of
// screen_w x screen_h. The LZW data holds one literal code per pixel, with a clear code before
// the table grows past 9 bits; without the trailer when cut.
inline QByteArray gif_file(int w, int h, int screen_w = 0, int screen_h = 0, bool trailer = true)
{
    QByteArray f("GIF89a");
    put_le16(f, quint32(screen_w ? screen_w : w));
    put_le16(f, quint32(screen_h ? screen_h : h));
    f.append('\xF7').append('\0').append('\0'); // global table of 256 colours
    for (int i = 0; i < 256; ++i)
        f.append(char(i)).append(char(i)).append(char(i));
    f.append('\x2C');
    put_le16(f, 0);
    put_le16(f, 0);
    put_le16(f, quint32(w));
    put_le16(f, quint32(h));
    f.append('\0');
    f.append('\x08'); // LZW minimum code size
    QByteArray codes;
    quint32 acc = 0;
    int bits = 0;
    auto put = [&](quint32 code) {
        acc |= code << bits;
        bits += 9;
        while (bits >= 8) {
            codes.append(char(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    const qint64 pixels = qint64(w) * h;
    for (qint64 i = 0; i < pixels; ++i) {
        if (i % 250 == 0)
            put(256); // clear: the code size stays 9 bits
        put(quint32(i & 255));
    }
    put(257); // end of information
    if (bits > 0)
        codes.append(char(acc & 0xFF));
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        f.append(char(block.size())).append(block);
    }
    f.append('\0');
    if (trailer)
        f.append('\x3B');
    return f;
}

// A valid PNG of a w x h grey picture written through Qt; tiny as it is all one level.
inline QByteArray flat_png(int w, int h)
{
    QImage image(w, h, QImage::Format_Grayscale8);
    image.fill(128);
    return encode(image, "png");
}

// A good JPEG with count comment segments before its frame header.
inline QByteArray jpeg_with_comments(const QByteArray& jpeg, int count)
{
    QByteArray comments;
    for (int i = 0; i < count; ++i) {
        comments.append("\xFF\xFE", 2);
        put_be16(comments, 2 + 47);
        comments.append(QByteArray(47, 'c'));
    }
    return jpeg.left(2) + comments + jpeg.mid(2);
}

// An animated cursor: a RIFF "ACON" file with its header chunk and one small icon frame.
inline QByteArray riff_cursor()
{
    QByteArray icon;
    put_le16(icon, 0);
    put_le16(icon, 2); // cursor
    put_le16(icon, 1);
    const QByteArray bmp = encode(QImage(32, 32, QImage::Format_ARGB32), "bmp").mid(14); // DIB only
    icon.append('\x20').append('\x20').append('\0').append('\0');
    put_le16(icon, 0);
    put_le16(icon, 0);
    put_le32(icon, quint32(bmp.size()));
    put_le32(icon, 22);
    icon.append(bmp);
    QByteArray body("ACON");
    body.append("anih");
    put_le32(body, 36);
    put_le32(body, 36);
    put_le32(body, 1); // frames
    put_le32(body, 1); // steps
    for (int i = 0; i < 4; ++i)
        put_le32(body, 0);
    put_le32(body, 10); // jiffies
    put_le32(body, 1);  // icons
    QByteArray frames("fram");
    frames.append("icon");
    put_le32(frames, quint32(icon.size()));
    frames.append(icon);
    if (icon.size() % 2)
        frames.append('\0');
    body.append("LIST");
    put_le32(body, quint32(frames.size()));
    body.append(frames);
    QByteArray f("RIFF");
    put_le32(f, quint32(body.size()));
    return f + body;
}

// A BMP whose pixel array ends before the last rows: the file cut to fraction of its size.
inline QByteArray cut(const QByteArray& file, double fraction)
{
    return file.left(qsizetype(file.size() * fraction));
}

// The file with one bit flipped at each of count places spread over its second half (past
// the headers).
inline QByteArray flipped_bits(QByteArray file, int count = 8)
{
    for (int i = 0; i < count; ++i) {
        const qsizetype at = file.size() / 2 + (file.size() / 2 - 1) * i / count;
        file[at] = char(file[at] ^ (1 << (i % 8)));
    }
    return file;
}

// The file with length bytes from its middle set to zero.
inline QByteArray zeroed_block(QByteArray file, qsizetype length = 512)
{
    const qsizetype from = qMax<qsizetype>(0, file.size() / 2 - length / 2);
    for (qsizetype i = from; i < qMin(file.size(), from + length); ++i)
        file[i] = '\0';
    return file;
}

} // namespace crafted
