/*
 * Reads a picture file's first bytes to name its kind by signature, then offers small header
 * checks that decide whether the data can hold what the header claims. kind_of is the entry point,
 * and gif_header calls it to confirm a GIF; jpeg_header, bmp_pixels_inside and riff_chunks_inside
 * test the signature themselves. Every reader takes a pointer and a byte count and reads only
 * below that count. Each answers with a plain value, or with a struct whose ok flag stays false on
 * any doubt. The helpers read 16- and 32-bit integers in either byte order from unaligned bytes.
 */
#include "file_structure.h"

#include <cstring>

namespace file_structure {

namespace {

// Big-endian: the bytes {0x01, 0x02} give 258.
unsigned be16(const unsigned char* p)
{
    return (unsigned(p[0]) << 8) | p[1];
}
// Little-endian: the bytes {0x01, 0x02} give 513.
unsigned le16(const unsigned char* p)
{
    return unsigned(p[0]) | (unsigned(p[1]) << 8);
}
quint32 le32(const unsigned char* p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}
quint32 be32(const unsigned char* p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// True when the four bytes at b equal one of the listed brand codes; only four bytes are compared,
// so no terminator is needed in the file.
bool heif_brand(const unsigned char* b)
{
    static const char* const brands[] = {"heic", "heix", "heim", "heis", "mif1", "avif"};
    for (const char* brand : brands)
        if (std::memcmp(b, brand, 4) == 0)
            return true;
    return false;
}

} // namespace

// Tests the signatures in a fixed order and returns the first match. Each test is guarded by a
// length check, so a buffer too short for every test falls through to Unknown; the JPEG test needs
// three bytes and BMP only two.
Kind kind_of(const unsigned char* d, size_t n)
{
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF)
        return Kind::Jpeg;
    if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1A\n", 8) == 0)
        return Kind::Png;
    if (n >= 4 && (std::memcmp(d, "II*\0", 4) == 0 || std::memcmp(d, "MM\0*", 4) == 0))
        return Kind::Tiff;
    if (n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0))
        return Kind::Gif;
    if (n >= 2 && d[0] == 'B' && d[1] == 'M')
        return Kind::Bmp;
    // Any RIFF container of at least 12 bytes is settled here: WebP when the form type at offset 8
    // says so, otherwise the generic Riff kind.
    if (n >= 12 && std::memcmp(d, "RIFF", 4) == 0)
        return std::memcmp(d + 8, "WEBP", 4) == 0 ? Kind::WebP : Kind::Riff;
    if (n >= 12 && std::memcmp(d, "\0\0\0\x0CjP  \r\n\x87\n", 12) == 0)
        return Kind::Jp2;
    // The major brand at offset 8 is tested first, then the compatible brands from offset 16 in
    // steps of four, up to the box's stated size capped by the buffer and by 256 bytes; a 24-byte
    // box is scanned at 16 and 20.
    if (n >= 16 && std::memcmp(d + 4, "ftyp", 4) == 0) {
        const size_t box = qMin<size_t>(be32(d), qMin<size_t>(n, 256));
        if (heif_brand(d + 8))
            return Kind::Heif;
        for (size_t at = 16; at + 4 <= box; at += 4)
            if (heif_brand(d + at))
                return Kind::Heif;
    }
    return Kind::Unknown;
}

// Gif, Bmp, Riff and Unknown give false.
bool carries_exif(Kind kind)
{
    return kind == Kind::Jpeg || kind == Kind::Png || kind == Kind::Tiff || kind == Kind::Heif || kind == Kind::WebP ||
           kind == Kind::Jp2;
}

// Walks the marker segments from offset 2 and stops at the first scan marker. ok is set only
// there, and only when one frame header with a nonzero size came before it; any irregularity
// returns the partly filled header with ok still false.
JpegHeader jpeg_header(const unsigned char* d, size_t n)
{
    JpegHeader h;
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return h;
    size_t at = 2;
    bool frame = false;
    while (at + 2 <= n) {
        if (d[at] != 0xFF)
            return h; // garbage between segments
        const unsigned marker = d[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        // Fill bytes are not counted but markers without a length are, so a long run of those
        // still hits the limit.
        if (++h.segments > jpeg_max_segments)
            return h;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // no length
            at += 2;
            continue;
        }
        if (marker == 0xD8 || marker == 0xD9 || at + 4 > n)
            return h; // a second start, an end before any scan, or a cut
        // The length counts its own two bytes but not the marker, hence the step of 2 + length: a
        // segment at 2 with length 16 puts the next marker at 20.
        const size_t length = be16(d + at + 2);
        if (length < 2 || at + 2 + length > n)
            return h;
        // Frame markers are C0 to CF less the three excluded values; a second frame, or one too
        // short to hold precision, height and width, ends the walk.
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            if (frame || length < 8)
                return h;
            // After the two length bytes and one precision byte, height comes before width.
            const int height = int(be16(d + at + 5)), width = int(be16(d + at + 7));
            if (width == 0 || height == 0)
                return h; // a height given later (DNL) is not taken
            h.size = QSize(width, height);
            frame = true;
        } else if (marker == 0xDA) {
            // ok reports whether a frame header came before this scan.
            h.scan_at = at;
            h.ok = frame;
            return h;
        }
        at += 2 + length;
    }
    return h;
}

// Reads the logical screen size and skips the global colour table when its flag is set. It then
// skips extension blocks until the first image descriptor, whose left, top, width and height
// become first.
GifHeader gif_header(const unsigned char* d, size_t n)
{
    GifHeader g;
    if (n < 13 || kind_of(d, n) != Kind::Gif)
        return g;
    g.screen = QSize(int(le16(d + 6)), int(le16(d + 8)));
    size_t at = 13;
    // The table holds 3 bytes per entry and 2^(k+1) entries for the low three flag bits k: k = 7
    // gives 768 bytes.
    if (d[10] & 0x80)
        at += size_t(3) << ((d[10] & 7) + 1);
    // Extensions may come first; each is a label and a chain of sub-blocks.
    while (at < n) {
        if (d[at] == 0x2C) {
            if (at + 10 > n)
                return g;
            g.first = QRect(int(le16(d + at + 1)), int(le16(d + at + 3)), int(le16(d + at + 5)), int(le16(d + at + 7)));
            g.ok = true;
            return g;
        }
        // Anything other than an extension or a descriptor, or a cut before the label, ends the
        // walk with ok false.
        if (d[at] != 0x21 || at + 2 > n)
            return g;
        // Skips the introducer and the label, then each sub-block as its length byte plus that
        // many bytes.
        at += 2;
        while (at < n && d[at] != 0)
            at += 1 + size_t(d[at]);
        ++at; // the terminating empty sub-block
    }
    return g;
}

bool gif_fills_screen(const GifHeader& gif)
{
    if (!gif.ok || gif.screen.isEmpty() || gif.first.isEmpty())
        return false;
    // The areas are compared in 64 bits so a large screen cannot overflow int. A 1000x1000 screen
    // with a first picture of 1000x400 gives 800000 < 1000000, so false.
    const QRect shown = gif.first & QRect(QPoint(0, 0), gif.screen);
    // At least half of the screen: optimisers leave a band at most, never most of it.
    return 2 * qint64(shown.width()) * shown.height() >= qint64(gif.screen.width()) * gif.screen.height();
}

// Computes where the last pixel row ends from the header's offset, width, height and bit depth,
// and compares that with the file size.
bool bmp_pixels_inside(const unsigned char* d, size_t n)
{
    if (n < 26 || d[0] != 'B' || d[1] != 'M')
        return false;
    const quint64 offset = le32(d + 10);
    const quint32 info = le32(d + 14);
    qint64 width = 0, height = 0;
    unsigned bits = 0;
    quint32 compression = 0;
    if (info == 12) { // OS/2 core header
        width = le16(d + 18);
        height = le16(d + 20);
        bits = le16(d + 24);
    } else if (info >= 40 && n >= 34) {
        // The longer headers hold signed sizes; a negative height means a top-down image, so its
        // magnitude is used below.
        width = qint32(le32(d + 18));
        height = qint32(le32(d + 22));
        bits = le16(d + 28);
        compression = le32(d + 30);
    } else {
        return false;
    }
    // Run-length and embedded JPEG/PNG data have no size of their own to check here.
    if (compression != 0 && compression != 3 && compression != 6)
        return true;
    if (width <= 0 || height == 0 || bits == 0 || bits > 64)
        return false;
    height = height < 0 ? -height : height;
    // Rows are padded to 4 bytes. Width 3 at 24 bits is 72 bits, giving a stride of 12 and a last
    // row of 9, so a 2-row image needs offset + 12 + 9 bytes.
    const quint64 stride = ((quint64(width) * bits + 31) / 32) * 4;
    const quint64 last_row = (quint64(width) * bits + 7) / 8; // the last row's padding may be left out
    return offset + stride * quint64(height - 1) + last_row <= n;
}

// The header's size plus the RIFF header's own 8 bytes must equal n exactly. Chunk headers are
// then stepped through until the walk lands on n.
bool riff_chunks_inside(const unsigned char* d, size_t n)
{
    if (n < 12 || std::memcmp(d, "RIFF", 4) != 0)
        return false;
    const quint64 riff = le32(d + 4);
    if (riff + 8 != n)
        return false;
    size_t at = 12;
    while (at < n) {
        if (n - at < 8)
            return false;
        const quint64 length = le32(d + at + 4);
        const quint64 next = at + 8 + length + (length & 1); // chunks are padded to even sizes
        // Only a final odd-length chunk may lack its pad byte. With n = 29, a chunk at 12 of
        // length 9 gives next = 30, which is accepted, and the loop ends; length 11 gives 32 and
        // fails.
        if (next > n + ((length & 1) ? 1 : 0))
            return false;
        at = size_t(next);
    }
    return true;
}

} // namespace file_structure
