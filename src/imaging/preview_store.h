#pragma once
// Screen previews kept small for the whole run, and the one worker that decodes them ahead.
//
// A preview in raw pixels costs about 8 MB; kept as an in-memory JPEG of high quality it costs a
// few hundred kilobytes and decodes in a few milliseconds, so every photo of an order keeps one
// and the source file is never decoded again to show a page.
#include <QByteArray>
#include <QImage>
#include <QSize>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

// What a preview job hands back: pixels, a compact form, or both.
struct PreviewPiece {
    QImage image;
    QByteArray compact;
};

namespace compact_preview {

// Good enough that the difference from the raw preview does not show on screen (about 40 dB
// PSNR on camera photos), small enough for 300 photos in well under 150 MB.
constexpr int quality = 90;

// The preview fitted into box (the screen: a preview decoded by DCT scaling may be up to twice
// as large), as a JPEG in memory; empty when it cannot be made. Thread-safe.
QByteArray encode(const QImage& preview, QSize box);
// The picture encode() compresses: preview smoothly reduced to fit box, or preview itself.
QImage reduced(const QImage& preview, QSize box);
// The pixels back (Format_RGB32 or Format_Grayscale8); null when data is not one. Thread-safe.
QImage decode(const QByteArray& data);
// The preview made compact, and the pixels the compact form gives back: what the photo shows,
// the same each time it is decoded again. Just the preview when no compact form can be made.
PreviewPiece make(const QImage& preview, QSize box);

} // namespace compact_preview

// One thread beside the user-interface thread that runs preview jobs keyed by photo, in the
// order queued. A job that has not started can be taken back and run by whoever needs it at
// once, so the interface never waits behind work it no longer wants; wanted-later work
// (prefetches) can be dropped when the operator turns elsewhere.
class PreviewWorker {
public:
    using Job = std::function<PreviewPiece()>;

    PreviewWorker();
    ~PreviewWorker(); // drops what is queued, finishes the running job
    PreviewWorker(const PreviewWorker&) = delete;
    PreviewWorker& operator=(const PreviewWorker&) = delete;

    // Queues job for id unless id already has one queued, running or finished. A droppable job
    // goes when drop_droppable() is called before it starts.
    void queue(quint64 id, Job job, bool droppable);
    bool has(quint64 id) const;
    void drop_droppable();
    // id's result: a finished job's; a running job's once it ends; a queued job is taken out
    // and run on the calling thread. Nothing when id has no job.
    std::optional<PreviewPiece> take(quint64 id);
    // The results finished so far, in the order they finished.
    std::vector<std::pair<quint64, PreviewPiece>> finished();
    // Queued job removed, running job's result thrown away.
    void forget(quint64 id);
    void forget_all();
    // Until nothing is queued or running.
    void wait_idle();

private:
    struct Queued {
        quint64 id;
        Job job;
        bool droppable;
    };
    void work();

    mutable std::mutex mutex_;
    std::condition_variable wake_, settled_;
    std::deque<Queued> queue_;
    std::vector<std::pair<quint64, PreviewPiece>> done_;
    quint64 running_ = 0; // 0: none (photo ids start at 1)
    bool running_forgotten_ = false;
    bool quit_ = false;
    std::thread thread_;
};
