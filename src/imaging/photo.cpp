/*
 * Keeps each photo's source, edits and pictures, and manages the previews that all photos share. A
 * Photo appends edits and resolves them into a frame. Its screen picture comes from a process-wide
 * PreviewCache, which holds raw previews under a byte budget, keeps a compact form of each for the
 * run, and hands decodes to one PreviewWorker whose finished results are taken in on later cache
 * calls. Full-resolution pictures are rendered on demand from a Snapshot, and at most
 * photo_cache::full_pictures of them stay, tracked in a shared oldest-first list. Intake copies a
 * dropped file into the working folder under a fresh name, checks the copy and decodes its preview
 * before make_photo builds the Photo. The cache, the shown slot and the holder list are plain
 * statics with no locking.
 */
#include "photo.h"

#include "disk_space.h"
#include "image_file.h"
#include "preview_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QGuiApplication>
#include <QHash>
#include <QColorSpace>
#include <QPainter>
#include <QScreen>
#include <QThreadPool>
#include <QTransform>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <deque>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Ids start at 1, so 0 in the shown slot and in release() stands for no photo.
std::atomic<quint64> next_id{1};

struct Decoded {
    QImage preview;
    QSize full;
};

// Counts calls of decode_preview only, from any thread; photo_cache::source_decodes reports it.
std::atomic<int> source_decodes{0};

// On failure the preview is returned null, so callers test isNull rather than a flag; the metadata
// read here is discarded.
Decoded decode_preview(const QString& path, QSize box)
{
    ++source_decodes;
    Decoded d;
    ImageMeta unused;
    if (!image_file::load_preview(path, box, d.preview, d.full, unused, false, nullptr))
        d.preview = QImage();
    return d;
}

// Previews by photo id: every one kept compact for the whole run, and raw pixels for the most
// recently used ones under the budget, least recently used evicted first.
class PreviewCache {
public:
    // Harvests finished worker results first, so a preview decoded ahead is found here; a hit
    // stamps the entry with the next clock value, making it the newest for eviction.
    QImage get(quint64 id)
    {
        harvest();
        auto it = held_.find(id);
        if (it == held_.end())
            return {};
        it->used = ++clock_;
        return it->image;
    }

    // Tries in turn the held raw preview, a worker job for the same id taken over, the compact
    // form decoded on this thread, and last the source file. Whatever comes out is put, so the
    // next call hits; a null result is not stored, and each later call tries again.
    QImage fetch(quint64 id, const QString& path)
    {
        if (QImage held = get(id); !held.isNull())
            return held;
        // Already under way or queued: take it rather than decode twice.
        if (std::optional<PreviewPiece> piece = worker().take(id)) {
            // Absorbing may add only a compact form, so get is asked again and, failing that, the
            // steps below run.
            absorb(id, std::move(*piece));
            if (QImage held = get(id); !held.isNull())
                return held;
        }
        QImage image;
        // Decoding the compact form gives the pixels the photo has shown before and avoids reading
        // the source again.
        if (auto c = compact_.constFind(id); c != compact_.constEnd())
            image = compact_preview::decode(*c);
        if (image.isNull())
            image = decode_preview(path, box_).preview;
        put(id, image);
        return image;
    }

    // Decodes ahead on the worker; dropped when the operator turns elsewhere before it starts.
    void prefetch(quint64 id, const QString& path)
    {
        // Nothing is queued when the preview is held or the worker already has the id; the true
        // flag marks these jobs as the ones drop_prefetches may remove.
        harvest();
        if (held_.contains(id) || worker().has(id))
            return;
        if (auto c = compact_.constFind(id); c != compact_.constEnd()) {
            // The jobs capture copies of bytes, path and box, not this, because they run on the
            // worker thread.
            const QByteArray bytes = *c;
            worker().queue(id, [bytes] { return PreviewPiece{compact_preview::decode(bytes), {}}; }, true);
        } else {
            const QSize box = box_;
            // With no compact form yet, the job decodes the source and makes the compact bytes and
            // its image in one go.
            worker().queue(id, [path, box] { return compact_preview::make(decode_preview(path, box).preview, box); }, true);
        }
    }

    // Replaces any held raw preview for id and counts its bytes; a compact form passed in is
    // stored only when none exists, so the first one made stays.
    void put(quint64 id, const QImage& image, const QByteArray& compact = {})
    {
        if (image.isNull())
            return;
        // Forgetting first keeps bytes_ equal to the sum over held_ when the id was already held.
        forget_raw(id);
        held_.insert(id, Entry{image, ++clock_});
        bytes_ += image.sizeInBytes();
        if (!compact.isEmpty() && !compact_.contains(id)) {
            compact_bytes_ += compact.size();
            compact_.insert(id, compact);
        }
        // With no compact form and no pending job, the worker makes one from this image rather
        // than from the source.
        if (!compact_.contains(id) && !worker().has(id)) {
            // Kept whatever the operator does next: the source is not decoded again for it.
            const QSize box = box_;
            worker().queue(id, [image, box] { return compact_preview::make(image, box); }, false);
        }
        // Eviction spares id itself, so the picture just stored survives even when it alone
        // exceeds the budget.
        evict(id);
    }

    // Drops the raw and compact forms with their byte counts, then the worker's job; the Photo
    // destructor calls it.
    void forget(quint64 id)
    {
        forget_raw(id);
        if (auto c = compact_.find(id); c != compact_.end()) {
            compact_bytes_ -= c->size();
            compact_.erase(c);
        }
        worker().forget(id); // a running job finishes on its own; its result is dropped
    }

    // Keeps only the most recently used preview (the photo on screen).
    void release()
    {
        harvest();
        // Finds the entry with the largest use stamp. Evicting with a budget of zero then removes
        // every entry but that one; with nothing held, newest stays 0 and nothing happens.
        quint64 newest = 0, used = 0;
        for (auto it = held_.begin(); it != held_.end(); ++it)
            if (it->used >= used) {
                used = it->used;
                newest = it.key();
            }
        evict(newest, 0);
    }

    void drop_prefetches() { worker().drop_droppable(); }
    // Without counting as a use.
    QImage peek(quint64 id) const { return held_.value(id).image; }
    QByteArray compact(quint64 id) const { return compact_.value(id); }
    bool held(quint64 id) const { return held_.contains(id); }
    qint64 bytes() const { return bytes_; }
    qint64 compact_bytes() const { return compact_bytes_; }
    int compact_count() const { return int(compact_.size()); }
    int count() const { return int(held_.size()); }
    QSize box() const { return box_; }
    // A new box discards every raw and compact preview and every worker job, and resets both byte
    // counts; passing the current box keeps everything.
    void set_box(QSize box)
    {
        if (box == box_)
            return;
        box_ = box;
        // Previews made for another box would show too coarse or cost too much.
        held_.clear();
        compact_.clear();
        worker().forget_all();
        bytes_ = 0;
        compact_bytes_ = 0;
    }
    // Harvesting after the worker goes idle moves every finished result into the cache, so counts
    // read afterwards are settled.
    void wait()
    {
        worker().wait_idle();
        harvest();
    }

private:
    // used is the clock_ value of the last get or insertion; the lowest one is evicted first.
    struct Entry {
        QImage image;
        quint64 used = 0;
    };

    static PreviewWorker& worker()
    {
        // One decoder beside the user-interface thread: the second core. Never destroyed, as
        // photos may outlive the statics at exit.
        static auto* w = new PreviewWorker;
        return *w;
    }

    // Worker results enter the cache only through this call; get, prefetch, release and wait run
    // it first.
    void harvest()
    {
        for (auto& [id, piece] : worker().finished())
            absorb(id, std::move(piece));
    }

    // A compact form is stored only if none exists yet. When the piece carries both forms, the
    // held raw picture is dropped so the piece's image takes its place. An image-only piece, from
    // a compact decode, is added only when nothing is held for the id.
    void absorb(quint64 id, PreviewPiece piece)
    {
        if (!piece.compact.isEmpty() && !compact_.contains(id)) {
            compact_bytes_ += piece.compact.size();
            compact_.insert(id, piece.compact);
        }
        if (!piece.compact.isEmpty() && !piece.image.isNull())
            forget_raw(id); // from now on the photo shows the same pixels whatever was evicted
        if (!piece.image.isNull() && !held_.contains(id)) {
            held_.insert(id, Entry{piece.image, ++clock_});
            bytes_ += piece.image.sizeInBytes();
            // evict spares id, so the absorbed preview is kept ahead of older ones.
            evict(id);
        }
    }

    // Removes only the raw picture and subtracts its bytes; the compact form and any worker job
    // stay.
    void forget_raw(quint64 id)
    {
        if (auto it = held_.find(id); it != held_.end()) {
            bytes_ -= it->image.sizeInBytes();
            held_.erase(it);
        }
    }

    // Removes the least recently used entries other than keep until the bytes fit the budget or
    // one entry is left, scanning held_ in full each time because it is unordered. Example: with a
    // budget of 256 MiB and three 100 MiB previews stamped 1, 2 and 3, keep being the third, the
    // stamp-1 entry goes and 200 MiB remain.
    void evict(quint64 keep, qint64 budget = photo_cache::preview_budget)
    {
        while (bytes_ > budget && held_.size() > 1) {
            auto oldest = held_.end();
            for (auto it = held_.begin(); it != held_.end(); ++it)
                if (it.key() != keep && (oldest == held_.end() || it->used < oldest->used))
                    oldest = it;
            if (oldest == held_.end())
                return;
            bytes_ -= oldest->image.sizeInBytes();
            held_.erase(oldest);
        }
    }

    // Raw previews with their use stamps; bytes_ is the sum of their sizeInBytes.
    QHash<quint64, Entry> held_;
    // Compact forms kept for the run, counted by compact_bytes_ and not bound by the budget.
    QHash<quint64, QByteArray> compact_;
    qint64 bytes_ = 0;
    qint64 compact_bytes_ = 0;
    // Rises by one on each get hit or insertion.
    quint64 clock_ = 0;
    QSize box_;
};

// A fresh cache has an invalid box, so the first call sets it from preview_box.
PreviewCache& previews()
{
    static PreviewCache cache;
    if (!cache.box().isValid())
        cache.set_box(photo_cache::preview_box());
    return cache;
}

// Photos that hold a full-resolution picture, oldest first.
std::deque<const Photo*>& full_holders()
{
    // Holds plain pointers; the Photo destructor and edits_changed remove their photo, so no stale
    // entry is reset later.
    static std::deque<const Photo*> list;
    return list;
}

// Removes every occurrence of photo; full() pushes a photo only after rendering into an empty
// full_, so a photo appears at most once.
void drop_holder(const Photo* photo)
{
    auto& list = full_holders();
    list.erase(std::remove(list.begin(), list.end(), photo), list.end());
}

// Example: quarters 1 rotates by -90 degrees and 3 by -270, while 2 uses 180 directly.
QImage turned(const QImage& image, int quarters)
{
    if (quarters == 0 || image.isNull())
        return image;
    // Exact pixel rearrangements: Qt builds -90, 180 and -270 degree transforms exactly.
    return image.transformed(QTransform().rotate(quarters == 2 ? 180.0 : -90.0 * quarters));
}

// Set by set_preview_box; while it is invalid, preview_box follows the screen.
QSize explicit_box;

// The last preview with edits applied: painting and the thumbnail ask for it in turn.
struct ShownSlot {
    // id 0 marks an empty slot. A hit needs the same id, frame and base preview cacheKey, so a
    // preview that was evicted and decoded again misses.
    quint64 id = 0;
    PhotoFrame frame;
    qint64 base_key = 0;
    QImage picture;
};
ShownSlot& shown_slot()
{
    static ShownSlot slot;
    return slot;
}

} // namespace

// The frame starts as the whole source with no turn; a preview passed in goes straight into the
// cache, together with its compact form if given.
Photo::Photo(QString source, QSize source_size, ImageMeta meta, QImage preview, QByteArray compact)
    : id_(next_id++), source_(std::move(source)), source_size_(source_size), meta_(std::move(meta)),
      frame_{QRect(QPoint(0, 0), source_size), 0}
{
    if (!preview.isNull())
        previews().put(id_, preview, compact);
}

// Clears the shown slot if it holds this photo, drops both cached forms and any pending job, and
// removes the photo from the holder list so no pointer to it remains.
Photo::~Photo()
{
    if (shown_slot().id == id_)
        shown_slot() = ShownSlot();
    previews().forget(id_);
    drop_holder(this);
}

// The rect is clipped to the current edited size; an empty result adds no edit.
void Photo::crop(const QRect& rect)
{
    const QRect cut = rect & QRect(QPoint(0, 0), size());
    if (cut.isEmpty())
        return;
    edits_.append(PhotoEdit{PhotoEdit::Kind::Crop, 0, cut});
    edits_changed();
}

// Refused when the canvas is empty, shares nothing with the picture's place in the frame, or
// pad_within_reason rejects its size against the current one.
bool Photo::pad(const QRect& canvas)
{
    if (canvas.isEmpty() || (canvas & frame_.picture()).isEmpty() || !pad_within_reason(canvas.size(), size()))
        return false;
    edits_.append(PhotoEdit{PhotoEdit::Kind::Pad, 0, canvas});
    edits_changed();
    return true;
}

void Photo::turn(int quarters)
{
    // Maps any count into 0..3: -1 becomes 3 and 5 becomes 1; a whole turn adds no edit.
    quarters = ((quarters % 4) + 4) % 4;
    if (quarters == 0)
        return;
    edits_.append(PhotoEdit{PhotoEdit::Kind::Turn, quarters, {}});
    edits_changed();
}

bool Photo::undo()
{
    if (edits_.isEmpty())
        return false;
    edits_.removeLast();
    edits_changed();
    return true;
}

// Each change resolves the frame again from the source size and the whole edit list, and drops the
// full picture and its error. The preview stays, because the frame is applied to it on each use.
void Photo::edits_changed()
{
    frame_ = resolve_edits(source_size_, edits_);
    full_ = QImage();
    full_error_.clear();
    drop_holder(this);
}

// Reuses the shown slot when id, frame and base all match. Otherwise the frame's rect is scaled
// from source pixels to preview pixels, taken as a window unless it is the whole preview, turned
// and padded.
QImage Photo::screen_picture() const
{
    const QImage base = previews().fetch(id_, source_);
    if (base.isNull())
        return {};
    ShownSlot& slot = shown_slot();
    if (slot.id == id_ && slot.frame == frame_ && slot.base_key == base.cacheKey())
        return slot.picture;
    const QRect part = scaled_rect(frame_.rect, source_size_, base.size());
    QImage shown = padded_picture(turned(part == base.rect() ? base : picture_part(base, part), frame_.quarters), frame_);
    slot = ShownSlot{id_, frame_, base.cacheKey(), shown};
    return shown;
}

// Captures the held preview or the compact bytes, plus copies of the frame and source size, so the
// job touches no cache. peek leaves the use stamp alone, and the job repeats screen_picture's
// steps without the slot.
std::function<QImage()> Photo::screen_picture_job() const
{
    const QImage held = previews().peek(id_);
    const QByteArray compact = previews().compact(id_);
    if (held.isNull() && compact.isEmpty())
        return {};
    return [held, compact, frame = frame_, source = source_size_] {
        const QImage base = held.isNull() ? compact_preview::decode(compact) : held;
        if (base.isNull())
            return QImage();
        const QRect part = scaled_rect(frame.rect, source, base.size());
        return padded_picture(turned(part == base.rect() ? base : picture_part(base, part), frame.quarters), frame);
    };
}

void Photo::prefetch() const
{
    previews().prefetch(id_, source_);
}

bool Photo::preview_held() const
{
    return previews().held(id_);
}

// Returns the held picture, or renders one from a snapshot and records the reason on failure. A
// success goes to the back of the holder list, and while the list is longer than full_pictures the
// front photo's picture is dropped. Example with 2: rendering A, B, then C drops A's.
const QImage& Photo::full() const
{
    if (!full_.isNull())
        return full_;
    // A failure leaves full_ null, so the next call renders again.
    full_ = render(snapshot(), &full_error_);
    if (full_.isNull())
        return full_;
    auto& list = full_holders();
    list.push_back(this);
    while (int(list.size()) > photo_cache::full_pictures) {
        const Photo* oldest = list.front();
        list.pop_front();
        oldest->full_ = QImage();
    }
    return full_;
}

QImage Photo::render(const Snapshot& s, QString* error, QSize at_least)
{
    QImage cut;
    QSize whole;
    QString why;
    // The photo part needs its share of what the whole canvas needs.
    if (s.frame.padded() && at_least.isValid()) {
        const QSize part = s.frame.picture_size();
        at_least = QSize(int((qint64(at_least.width()) * part.width() + s.frame.canvas.width() - 1) / s.frame.canvas.width()),
                         int((qint64(at_least.height()) * part.height() + s.frame.canvas.height() - 1) /
                             s.frame.canvas.height()));
    }
    // Only the framed part is decoded: a crop costs less time and memory than the whole.
    const QSize wanted = s.frame.quarters % 2 ? at_least.transposed() : at_least;
    // wanted is transposed for odd turns because the decode is in source orientation: need 800x600
    // with one turn asks for 600x800.
    if (!image_file::load_part(s.source, s.frame.rect, cut, whole, &why, wanted)) {
        if (error)
            *error = why;
        return {};
    }
    // A reduced decode is accepted only when it is narrower than the frame rect yet at least
    // wanted in both dimensions. Any other size mismatch, or a whole size unlike the recorded one,
    // is reported as a changed file.
    const bool reduced = wanted.isValid() && cut.size() != s.frame.rect.size() && cut.width() >= wanted.width() &&
                         cut.height() >= wanted.height() && cut.width() < s.frame.rect.width();
    if (whole != s.source_size || (cut.size() != s.frame.rect.size() && !reduced)) {
        if (error)
            *error = QStringLiteral("файл изменился после загрузки");
        return {};
    }
    // Turned before padding, since the canvas and its position describe the edited orientation.
    QImage out = padded_picture(turned(cut, s.frame.quarters), s.frame);
    if (out.isNull() && error)
        *error = QStringLiteral("недостаточно памяти");
    return out;
}

Photo::Snapshot Photo::unpadded(Snapshot snapshot)
{
    snapshot.frame.canvas = QSize();
    snapshot.frame.at = QPoint();
    return snapshot;
}

// Scales position and canvas by the ratio of the given picture to the frame's full picture,
// rounding to nearest with (2*v*by + of) / (2*of). Example: at.x 100 with a picture 500 wide of
// 2000 gives 102000 / 4000 = 25. The canvas grows when rounding would leave the picture sticking
// out.
QImage padded_picture(const QImage& picture, const PhotoFrame& frame)
{
    if (!frame.padded() || picture.isNull())
        return picture;
    // The picture may come reduced (a preview, a print's decode): the canvas shrinks alike.
    const QSize full = frame.picture_size();
    const auto scale = [](int v, int by, int of) { return int((2 * qint64(v) * by + of) / (2 * qint64(of))); };
    const QPoint at(scale(frame.at.x(), picture.width(), full.width()), scale(frame.at.y(), picture.height(), full.height()));
    const QSize canvas = QSize(scale(frame.canvas.width(), picture.width(), full.width()),
                               scale(frame.canvas.height(), picture.height(), full.height()))
                             .expandedTo(QSize(at.x() + picture.width(), at.y() + picture.height()));
    // Alpha is kept only when the picture has it, and the colour space is copied so paper and
    // picture share it.
    QImage out(canvas, picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (out.isNull())
        return out;
    out.setColorSpace(picture.colorSpace());
    out.fill(Qt::white);
    QPainter painter(&out);
    // Source mode copies pixels, alpha included, instead of blending them over the white.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(at, picture);
    return out;
}

// For 32-bit pictures the window starts at the cut's first pixel, 4 bytes each, with the source's
// line stride. Example: x 10, y 2 with 4000-byte lines starts 8040 bytes in. A heap copy of the
// QImage handle keeps the pixels alive and is deleted by the cleanup function.
QImage picture_part(const QImage& picture, const QRect& part)
{
    const QRect cut = part & picture.rect();
    if (picture.depth() != 32 || cut.isEmpty())
        return picture.copy(cut);
    auto* keep = new QImage(picture);
    return QImage(keep->constBits() + qsizetype(cut.y()) * keep->bytesPerLine() + qsizetype(cut.x()) * 4, cut.width(),
                  cut.height(), keep->bytesPerLine(), keep->format(),
                  [](void* held) { delete static_cast<QImage*>(held); }, keep);
}

// ---- intake ----------------------------------------------------------------------------------

namespace {
// Atomic because read_photo_source may run on several threads.
std::atomic<int> next_copy{1};

// A name of our own for the copy; the extension stays, as some readers go by it.
QString copy_name(const QString& original)
{
    // An extension with anything but ASCII letters and digits is dropped. Example: the 7th copy of
    // IMG.JPG becomes photo-00007.jpg.
    QString ext = QFileInfo(original).suffix().toLower();
    for (QChar c : ext)
        if (!(c.isLetterOrNumber() && c.unicode() < 128)) {
            ext.clear();
            break;
        }
    const QString stem = QStringLiteral("photo-%1").arg(next_copy++, 5, 10, QLatin1Char('0'));
    return ext.isEmpty() ? stem : stem + QLatin1Char('.') + ext;
}

// The photo shows the pixels of its compact preview from the start, so its picture and
// thumbnail stay the same whatever the cache evicts later.
void keep_compact(PhotoSource& s, QSize box)
{
    PreviewPiece kept = compact_preview::make(s.preview, box);
    s.preview = std::move(kept.image);
    s.compact = std::move(kept.compact);
}
} // namespace

// Checks in turn that the path is a file, that a folder exists and that disk_space allows the
// size; then copies under a fresh name, checks the copy's size, makes it read-only and decodes the
// preview. Every refusal after the copy removes it; a success sets copy and swaps the preview for
// its compact form.
PhotoSource read_photo_source(const QString& path, const QString& folder, QSize box)
{
    PhotoSource s;
    const QFileInfo info(path);
    if (!info.isFile()) {
        // Unreadable as a photo: the decoder's own reasons apply.
        image_file::load_preview(path, box, s.preview, s.full_size, s.meta, false, &s.error, &s.failure);
        if (s.error.isEmpty())
            s.error = QStringLiteral("это не файл");
        return s;
    }
    if (folder.isEmpty()) {
        s.copy_failed = true;
        s.error = QStringLiteral("не удалось создать рабочую папку программы");
        return s;
    }
    const qint64 free = disk_space::free_bytes()(folder);
    if (!disk_space::room_for(info.size(), free)) {
        s.copy_failed = true;
        s.no_space = true;
        s.free_bytes = free;
        s.error = disk_space::intake_message(1, info.size(), free);
        return s;
    }
    QString copy = folder + QLatin1Char('/') + copy_name(path);
    while (QFileInfo::exists(copy)) // a restored order's copies keep their names
        copy = folder + QLatin1Char('/') + copy_name(path);
    QFile source(path);
    if (!source.copy(copy)) {
        s.copy_failed = true;
        s.error = source.errorString();
        QFile::remove(copy);
        // The disk filled while copying (another program wrote meanwhile).
        s.free_bytes = disk_space::free_bytes()(folder);
        s.no_space = !disk_space::room_for(info.size(), s.free_bytes);
        return s;
    }
    if (QFileInfo(copy).size() != info.size()) {
        // The file changed under the copy (a card being pulled): take nothing half-read.
        QFile::remove(copy);
        s.copy_failed = true;
        s.error = QStringLiteral("файл изменился во время копирования");
        return s;
    }
    // Write permission is restored before each later removal, here and in discard_photo_source.
    QFile::setPermissions(copy, QFileDevice::ReadOwner);
    if (!image_file::load_preview(copy, box, s.preview, s.full_size, s.meta, false, &s.error, &s.failure)) {
        QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile::remove(copy);
        s.preview = QImage();
        return s;
    }
    s.copy = copy;
    keep_compact(s, box);
    return s;
}

// No copying or space check, as the file is already in the folder; on failure the copy stays on
// disk and only the preview is cleared.
PhotoSource read_private_copy(const QString& copy, QSize box)
{
    PhotoSource s;
    if (image_file::load_preview(copy, box, s.preview, s.full_size, s.meta, false, &s.error, &s.failure)) {
        s.copy = copy;
        keep_compact(s, box);
    } else {
        s.preview = QImage();
    }
    return s;
}

// Refused sources give no photo; EXIF joins the metadata only here, then the preview and compact
// form move into the photo's cache entry.
std::shared_ptr<Photo> make_photo(PhotoSource&& s)
{
    if (s.copy.isEmpty() || s.preview.isNull())
        return {};
    image_file::add_exif(s.copy, s.meta);
    return std::make_shared<Photo>(s.copy, s.full_size, std::move(s.meta), std::move(s.preview), std::move(s.compact));
}

void discard_photo_source(const PhotoSource& s)
{
    if (s.copy.isEmpty())
        return;
    QFile::setPermissions(s.copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::remove(s.copy);
}

namespace photo_cache {

// An explicit box wins; otherwise the primary screen in device pixels, or 1920x1200 without a GUI
// application, raised to at least 1280x1024 per dimension. Example: a 1366x768 screen at ratio 1
// gives 1366x1024.
QSize preview_box()
{
    if (explicit_box.isValid())
        return explicit_box;
    QSize screen(1920, 1200);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QScreen* s = app->primaryScreen())
            screen = (QSizeF(s->size()) * s->devicePixelRatio()).toSize();
    // Never coarser than an ordinary monitor, whatever the screen reports.
    return screen.expandedTo(QSize(1280, 1024));
}

// An invalid box returns to following the screen; the cache drops its previews only if the
// resulting box differs.
void set_preview_box(QSize box)
{
    explicit_box = box;
    previews().set_box(preview_box());
}

void release_previews()
{
    previews().release();
#ifdef __GLIBC__
    malloc_trim(0); // the freed previews lie inside the heap: hand their pages back
#endif
}

qint64 preview_bytes()
{
    return previews().bytes();
}

int previews_held()
{
    return previews().count();
}

int full_held()
{
    return int(full_holders().size());
}

void wait_for_worker()
{
    previews().wait();
}

void drop_prefetches()
{
    previews().drop_prefetches();
}

qint64 compact_bytes()
{
    return previews().compact_bytes();
}

int compact_held()
{
    return previews().compact_count();
}

// The qualified name reaches the file's counter, which this function's own name hides.
int source_decodes()
{
    return ::source_decodes.load();
}

} // namespace photo_cache
