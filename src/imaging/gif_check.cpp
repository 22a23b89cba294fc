/*
 * Decodes a whole GIF held in memory with giflib, keeping no pixels, to tell a complete file from
 * a damaged or cut one. check feeds giflib from a Reader cursor through read_bytes and walks the
 * records up to the trailer, decoding every frame line by line and skipping each extension's chain
 * of blocks. It answers None only when the trailer is reached after at least one frame. The pixel
 * budget passed in is shared by all frames, so frames that together exceed it make the file count
 * as damaged. Close hands the handle to DGifCloseFile on every return.
 */
#include "gif_check.h"

#include <gif_lib.h>

#include <cstring>
#include <memory>
#include <vector>

namespace gif_check {

namespace {

struct Reader {
    const uchar* data;
    size_t size;
    size_t at;
};

int read_bytes(GifFileType* gif, GifByteType* out, int n)
{
    auto* r = static_cast<Reader*>(gif->UserData);
    // Returns no more than what remains, and a short count tells giflib the data has ended; e.g.
    // size 10, at 8, n 4 gives 2 bytes. A negative n reads nothing.
    const size_t take = std::min(size_t(n < 0 ? 0 : n), r->size - r->at);
    std::memcpy(out, r->data + r->at, take);
    r->at += take;
    return int(take);
}

struct Close {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// Extensions are data for other programs; their chain of blocks must still be whole.
bool skip_extension(GifFileType* gif)
{
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) != GIF_OK)
        return false;
    // Each block pointer stays non-null until the chain's terminator.
    while (block)
        if (DGifGetExtensionNext(gif, &block) != GIF_OK)
            return false;
    return true;
}

bool read_frame(GifFileType* gif, qint64& pixels_left, std::vector<GifPixelType>& row)
{
    if (DGifGetImageDesc(gif) != GIF_OK)
        return false;
    const qint64 w = gif->Image.Width, h = gif->Image.Height;
    // With a budget of 1000, a 20 x 30 frame leaves 400, and a following 20 x 25 frame (500) is
    // rejected.
    if (w <= 0 || h <= 0 || w * h > pixels_left)
        return false;
    pixels_left -= w * h;
    row.resize(size_t(w));
    for (qint64 y = 0; y < h; ++y)
        if (DGifGetLine(gif, row.data(), int(w)) != GIF_OK)
            return false;
    return true;
}

} // namespace

LoadFailure check(const uchar* data, size_t size, qint64 pixels)
{
    Reader reader{data, size, 0};
    int error = 0;
    std::unique_ptr<GifFileType, Close> gif(DGifOpen(&reader, read_bytes, &error));
    if (!gif)
        return LoadFailure::Damaged;
    std::vector<GifPixelType> row;
    bool frame = false;
    while (true) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) != GIF_OK)
            return LoadFailure::Damaged; // cut before the trailer
        switch (record) {
        case IMAGE_DESC_RECORD_TYPE:
            if (!read_frame(gif.get(), pixels, row))
                return LoadFailure::Damaged;
            frame = true;
            break;
        case EXTENSION_RECORD_TYPE:
            if (!skip_extension(gif.get()))
                return LoadFailure::Damaged;
            break;
        case TERMINATE_RECORD_TYPE:
            // A trailer reached without any frame counts as damaged.
            return frame ? LoadFailure::None : LoadFailure::Damaged;
        default:
            return LoadFailure::Damaged;
        }
    }
}

} // namespace gif_check
