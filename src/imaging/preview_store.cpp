#include "preview_store.h"

#include "jpeg_decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace compact_preview {

namespace {
struct Guard {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void on_error(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<Guard*>(cinfo->err)->jump, 1);
}

void on_message(j_common_ptr, int) {}
} // namespace

QImage reduced(const QImage& preview, QSize box)
{
    if (box.isEmpty() || (preview.width() <= box.width() && preview.height() <= box.height()))
        return preview;
    return preview.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QByteArray encode(const QImage& preview, QSize box)
{
    if (preview.isNull())
        return {};
    const QImage fitted = reduced(preview, box);
    const bool gray = fitted.format() == QImage::Format_Grayscale8;
    const QImage in = gray || fitted.format() == QImage::Format_RGB32
                          ? fitted
                          : fitted.convertToFormat(QImage::Format_RGB32);
    if (in.isNull())
        return {};
    jpeg_compress_struct c{};
    Guard guard;
    c.err = jpeg_std_error(&guard.pub);
    guard.pub.error_exit = on_error;
    guard.pub.emit_message = on_message;
    // Volatile: read after a longjmp.
    unsigned char* volatile buffer = nullptr;
    unsigned long volatile size = 0;
    if (setjmp(guard.jump)) {
        jpeg_destroy_compress(&c);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long out_size = 0;
    jpeg_mem_dest(&c, &out, &out_size);
    buffer = out;
    c.image_width = JDIMENSION(in.width());
    c.image_height = JDIMENSION(in.height());
    c.input_components = gray ? 1 : 4;
    c.in_color_space = gray ? JCS_GRAYSCALE : JCS_EXT_BGRX; // QRgb in memory, little-endian
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    c.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        auto* row = const_cast<JSAMPLE*>(in.constScanLine(int(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    buffer = out;
    size = out_size;
    QByteArray bytes(reinterpret_cast<const char*>(buffer), qsizetype(size));
    jpeg_destroy_compress(&c);
    std::free(buffer);
    return bytes;
}

QImage decode(const QByteArray& data)
{
    if (data.isEmpty())
        return {};
    QImage out;
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    // The picture is ours and no larger than a screen; the limit only keeps the decoder's contract.
    const jpeg_decode::Result r = jpeg_decode::decode(bytes, size_t(data.size()), 1, qint64(1) << 28, out);
    if (r.failure != LoadFailure::None)
        return {};
    return out;
}

PreviewPiece make(const QImage& preview, QSize box)
{
    QByteArray compact = encode(preview, box);
    QImage image = decode(compact);
    if (image.isNull())
        return PreviewPiece{preview, {}};
    return PreviewPiece{image, compact};
}

} // namespace compact_preview

PreviewWorker::PreviewWorker() : thread_([this] { work(); }) {}

PreviewWorker::~PreviewWorker()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void PreviewWorker::queue(quint64 id, Job job, bool droppable)
{
    {
        std::lock_guard lock(mutex_);
        if (running_ == id)
            return;
        for (const Queued& q : queue_)
            if (q.id == id)
                return;
        for (const auto& d : done_)
            if (d.first == id)
                return;
        queue_.push_back(Queued{id, std::move(job), droppable});
    }
    wake_.notify_all();
}

bool PreviewWorker::has(quint64 id) const
{
    std::lock_guard lock(mutex_);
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

void PreviewWorker::drop_droppable()
{
    std::lock_guard lock(mutex_);
    std::erase_if(queue_, [](const Queued& q) { return q.droppable; });
}

std::optional<PreviewPiece> PreviewWorker::take(quint64 id)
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
                    PreviewPiece piece = std::move(it->second);
                    done_.erase(it);
                    return piece;
                }
            return std::nullopt;
        }
    }
    return inline_job();
}

std::vector<std::pair<quint64, PreviewPiece>> PreviewWorker::finished()
{
    std::lock_guard lock(mutex_);
    return std::exchange(done_, {});
}

void PreviewWorker::forget(quint64 id)
{
    std::lock_guard lock(mutex_);
    std::erase_if(queue_, [&](const Queued& q) { return q.id == id; });
    std::erase_if(done_, [&](const auto& d) { return d.first == id; });
    if (running_ == id)
        running_forgotten_ = true;
}

void PreviewWorker::forget_all()
{
    std::lock_guard lock(mutex_);
    queue_.clear();
    done_.clear();
    if (running_)
        running_forgotten_ = true;
}

void PreviewWorker::wait_idle()
{
    std::unique_lock lock(mutex_);
    settled_.wait(lock, [&] { return queue_.empty() && running_ == 0; });
}

void PreviewWorker::work()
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
        PreviewPiece piece = job();
        job = nullptr; // what the job held goes now, not with the next one
        {
            std::lock_guard lock(mutex_);
            if (!running_forgotten_)
                done_.emplace_back(running_, std::move(piece));
            running_ = 0;
        }
        settled_.notify_all();
    }
}
