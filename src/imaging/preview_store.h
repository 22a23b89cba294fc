#pragma once
// Screen previews kept small for the whole run, and the worker that decodes them ahead.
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
#include <utility>
#include <vector>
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

// One thread beside the user-interface thread that runs jobs keyed by photo, in the order
// queued. A job that has not started can be taken back and run by whoever needs it at once, so
// the interface never waits behind work it no longer wants; wanted-later work (prefetches) can
// be dropped when the operator turns elsewhere.
template <class Result>
class KeyedWorker {
public:
    using Job = std::function<Result()>;

    KeyedWorker() : thread_([this] { work(); }) {}
    ~KeyedWorker() // drops what is queued, finishes the running job
    {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
            queue_.clear();
        }
        wake_.notify_all();
        thread_.join();
    }
    KeyedWorker(const KeyedWorker&) = delete;
    KeyedWorker& operator=(const KeyedWorker&) = delete;

    // Queues job for id unless id already has one queued, running or finished. A droppable job
    // goes when drop_droppable() is called before it starts.
    void queue(quint64 id, Job job, bool droppable)
    {
        {
            std::lock_guard lock(mutex_);
            if (has_locked(id))
                return;
            queue_.push_back(Queued{id, std::move(job), droppable});
        }
        wake_.notify_all();
    }
    bool has(quint64 id) const
    {
        std::lock_guard lock(mutex_);
        return has_locked(id);
    }
    void drop_droppable()
    {
        std::lock_guard lock(mutex_);
        std::erase_if(queue_, [](const Queued& q) { return q.droppable; });
    }
    // id's result: a finished job's; a running job's once it ends; a queued job is taken out
    // and run on the calling thread. Nothing when id has no job.
    std::optional<Result> take(quint64 id)
    {
        Job inline_job;
        {
            std::unique_lock lock(mutex_);
            for (auto it = queue_.begin(); it != queue_.end(); ++it)
                if (it->id == id) {
                    inline_job = std::move(it->job);
                    queue_.erase(it);
                    break;
                }
            if (!inline_job) {
                // A running job is nearer its end than a new one would be.
                settled_.wait(lock, [&] { return running_ != id; });
                for (auto it = done_.begin(); it != done_.end(); ++it)
                    if (it->first == id) {
                        Result result = std::move(it->second);
                        done_.erase(it);
                        return result;
                    }
                return std::nullopt;
            }
        }
        return inline_job();
    }
    // The results finished so far, in the order they finished.
    std::vector<std::pair<quint64, Result>> finished()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(done_, {});
    }
    // Queued job removed, running job's result thrown away.
    void forget(quint64 id)
    {
        std::lock_guard lock(mutex_);
        std::erase_if(queue_, [&](const Queued& q) { return q.id == id; });
        std::erase_if(done_, [&](const auto& d) { return d.first == id; });
        if (running_ == id)
            running_forgotten_ = true;
    }
    void forget_all()
    {
        std::lock_guard lock(mutex_);
        queue_.clear();
        done_.clear();
        if (running_)
            running_forgotten_ = true;
    }
    // Until nothing is queued or running.
    void wait_idle()
    {
        std::unique_lock lock(mutex_);
        settled_.wait(lock, [&] { return queue_.empty() && running_ == 0; });
    }

private:
    struct Queued {
        quint64 id;
        Job job;
        bool droppable;
    };

    bool has_locked(quint64 id) const
    {
        if (running_ == id)
            return true;
        for (const Queued& q : queue_)
            if (q.id == id)
                return true;
        for (const auto& d : done_)
            if (d.first == id)
                return true;
        return false;
    }

    void work()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return quit_ || !queue_.empty(); });
                if (quit_)
                    return;
                running_ = queue_.front().id;
                running_forgotten_ = false;
                job = std::move(queue_.front().job);
                queue_.pop_front();
            }
            Result result = job();
            job = nullptr; // what the job held goes now, not with the next one
            {
                std::lock_guard lock(mutex_);
                if (!running_forgotten_)
                    done_.emplace_back(running_, std::move(result));
                running_ = 0; // photo ids start at 1
            }
            settled_.notify_all();
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable wake_, settled_;
    std::deque<Queued> queue_;
    std::vector<std::pair<quint64, Result>> done_;
    quint64 running_ = 0;
    bool running_forgotten_ = false;
    bool quit_ = false;
    std::thread thread_;
};

using PreviewWorker = KeyedWorker<PreviewPiece>;
