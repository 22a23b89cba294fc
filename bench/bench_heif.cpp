// HEIC intake cost: the program's load (libheif decode, irot applied, RGB32 for the view, EXIF
// through Exiv2) against libheif's bare decode of the same file (the floor).
// Usage: vesmark_bench_heif make FILE [width=4032] [height=3024]   writes a photo-like HEIC
//        vesmark_bench_heif load FILE                              image_file::load
//        vesmark_bench_heif decode FILE                            heif_decode_image to RGB only
// Compare: farm-bench --vs 'vesmark_bench_heif decode F' -- vesmark_bench_heif load F
#include "image_file.h"

#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <cstdio>
#include <cstring>

#include <libheif/heif.h>

namespace {

int make(const char* path, int w, int h)
{
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder).code != heif_error_Ok)
        return 1;
    heif_encoder_set_lossy_quality(encoder, 85);
    heif_image* image = nullptr;
    heif_image_create(w, h, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, w, h, 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    QRandomGenerator rng(7);
    for (int y = 0; y < h; ++y) {
        uint8_t* p = plane + y * stride;
        for (int x = 0; x < w; ++x) {
            const int n = int(rng.bounded(16));
            p[3 * x] = uint8_t(x * 200 / w + n);
            p[3 * x + 1] = uint8_t(y * 200 / h + n);
            p[3 * x + 2] = uint8_t(120 + n);
        }
    }
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = heif_orientation_rotate_90_cw; // as a phone held upright stores it
    heif_image_handle* handle = nullptr;
    const bool ok = heif_context_encode_image(ctx, image, encoder, options, &handle).code == heif_error_Ok &&
                    heif_context_write_to_file(ctx, path).code == heif_error_Ok;
    heif_image_handle_release(handle);
    heif_encoding_options_free(options);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(ctx);
    return ok ? 0 : 1;
}

int decode(const char* path)
{
    heif_context* ctx = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    const bool ok = heif_context_read_from_file(ctx, path, nullptr).code == heif_error_Ok &&
                    heif_context_get_primary_image_handle(ctx, &handle).code == heif_error_Ok &&
                    heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code ==
                        heif_error_Ok;
    heif_image_release(image);
    heif_image_handle_release(handle);
    heif_context_free(ctx);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s make|load|decode FILE [width height]\n", argv[0]);
        return 2;
    }
    if (std::strcmp(argv[1], "make") == 0)
        return make(argv[2], argc > 3 ? std::atoi(argv[3]) : 4032, argc > 4 ? std::atoi(argv[4]) : 3024);
    if (std::strcmp(argv[1], "decode") == 0)
        return decode(argv[2]);
    QGuiApplication app(argc, argv);
    QImage image;
    ImageMeta meta;
    QString error;
    if (!image_file::load(QString::fromLocal8Bit(argv[2]), image, meta, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("%dx%d\n", image.width(), image.height());
    return 0;
}
