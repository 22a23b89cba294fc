#pragma once
// One photo of the set: its source (the private copy of the dropped file), its metadata, its
// edits as exact geometry, and a screen preview. The full-resolution picture is made from source
// plus edits only when asked for, and only a few of them are held at a time; previews live in a
// cache under a fixed budget and are decoded ahead on a worker thread; a compact copy of each
// stays for the whole run, so a preview never has to come from the source file again.
#include "image_meta.h"
#include "load_failure.h"
#include "photo_edits.h"
#include "photo_geometry.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

class Photo {
public:
    // A photo read from source (a file nobody else changes), whose whole picture, EXIF
    // orientation applied, is source_size; preview is its reduced picture, if decoded already,
    // and compact the same kept small (made on the worker when not given).
    Photo(QString source, QSize source_size, ImageMeta meta, QImage preview = {}, QByteArray compact = {});
    ~Photo();
    Photo(const Photo&) = delete;
    Photo& operator=(const Photo&) = delete;

    quint64 id() const { return id_; }
    const QString& source() const { return source_; }
    QSize source_size() const { return source_size_; }
    ImageMeta& meta() { return meta_; }
    const ImageMeta& meta() const { return meta_; }

    const PhotoEdits& edits() const { return edits_; }
    PhotoFrame frame() const { return frame_; }
    QSize size() const { return frame_.size(); } // after the edits, in full-resolution pixels
    void crop(const QRect& rect);                // rect in pixels of size(); clipped to it
    void turn(int quarters);                     // counter-clockwise
    // canvas in pixels of size(): white paper around the picture (the picture may also be cut
    // where the canvas does not reach); false, and ignored, when it keeps none of the photo.
    bool pad(const QRect& canvas);
    bool undo();                                 // drops the last edit; false when none

    // The preview with the edits applied, for the screen; decoded again when it was evicted.
    QImage screen_picture() const;
    // The same pixels as screen_picture(), made by the returned job on any thread from the
    // preview held or its compact form; no job when neither is at hand.
    std::function<QImage()> screen_picture_job() const;
    // Starts decoding the preview on the worker if it is not held.
    void prefetch() const;
    bool preview_held() const;

    // Full resolution: decode + orientation + edits. Null with a reason when the source cannot
    // be read. Held until a few other photos were rendered or the edits change.
    const QImage& full() const;
    QString full_error() const { return full_error_; }

    // What is needed to render the picture anywhere, taken at the time of the call.
    struct Snapshot {
        QString source;
        QSize source_size;
        PhotoFrame frame;
    };
    Snapshot snapshot() const { return {source_, source_size_, frame_}; }
    // Thread-safe, touches no cache and no widget. With at_least valid (a print's needs, in the
    // edited picture's orientation) the picture may come reduced, never below at_least.
    static QImage render(const Snapshot& snapshot, QString* error, QSize at_least = {});
    // The same snapshot without its white canvas: the photo part alone.
    static Snapshot unpadded(Snapshot snapshot);

private:
    void edits_changed();

    quint64 id_;
    QString source_;
    QSize source_size_;
    ImageMeta meta_;
    PhotoEdits edits_;
    PhotoFrame frame_;
    mutable QImage full_;
    mutable QString full_error_;
};

// What intake makes of one dropped file: the private copy and its preview. Thread-safe.
struct PhotoSource {
    QString copy;        // the private copy; empty when refused
    QImage preview;
    QByteArray compact;  // the preview kept small for the run
    QSize full_size;     // EXIF orientation applied
    ImageMeta meta;      // without EXIF yet
    QString error;       // why it was refused
    LoadFailure failure = LoadFailure::None; // the same as a reason code (read failures)
    bool copy_failed = false; // refused because no copy could be made (disk full, ...)
    bool no_space = false;    // ... because the disk had no room for it and the reserve
    qint64 free_bytes = -1;   // then: what was free
};
PhotoSource read_photo_source(const QString& path, const QString& folder, QSize box);
// A private copy already in the run's folder (an order being restored). Thread-safe.
PhotoSource read_private_copy(const QString& copy, QSize box);
// User-interface thread: reads the EXIF of the copy and makes the photo (null when refused).
std::shared_ptr<Photo> make_photo(PhotoSource&& source);
// A source read ahead that will not become a photo: its copy goes.
void discard_photo_source(const PhotoSource& source);

// picture on white paper of the frame's canvas, at its place there; picture may be the frame's
// turned rect at any scale, the canvas is scaled alike. A frame without a canvas: picture itself.
QImage padded_picture(const QImage& picture, const PhotoFrame& frame);

// The part of a 32-bit picture as a read-only window onto its pixels, no copy made; the
// window keeps the picture alive. Other depths are copied.
QImage picture_part(const QImage& picture, const QRect& part);

// The caches every photo shares (user-interface thread only).
namespace photo_cache {

// Previews of all photos together stay under this many bytes (the current photo's one
// always stays).
constexpr qint64 preview_budget = 256LL << 20;
// Full-resolution pictures held at once.
constexpr int full_pictures = 2;

// The box a preview is decoded to fit: the screen, so the photo area shows it sharply.
QSize preview_box();
void set_preview_box(QSize box); // tests and benchmarks

// Drops every preview but the one on screen: a composition or an export needs the memory more,
// and previews come back when their photos are shown.
void release_previews();

qint64 preview_bytes();
int previews_held();
int full_held();
// Waits for the worker's decodes; tests use it to see a settled cache.
void wait_for_worker();
// Forgets the decodes ahead that have not started: the operator went elsewhere.
void drop_prefetches();

// Every preview is also kept compact for the whole run: their bytes and number.
qint64 compact_bytes();
int compact_held();
// Previews decoded from source files so far (intake's own decodes not counted).
int source_decodes();

} // namespace photo_cache
