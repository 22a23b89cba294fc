#include "photo.h"

#include "image_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QStorageInfo>
#include <QGuiApplication>
#include <QHash>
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

std::atomic<quint64> next_id{1};

struct Decoded {
    QImage preview;
    QSize full;
};

Decoded decode_preview(const QString& path, QSize box)
{
    Decoded d;
    ImageMeta unused;
    if (!image_file::load_preview(path, box, d.preview, d.full, unused, false, nullptr))
        d.preview = QImage();
    return d;
}

// Previews by photo id, least recently used evicted first, under the budget.
class PreviewCache {
public:
    QImage get(quint64 id)
    {
        harvest();
        auto it = held_.find(id);
        if (it == held_.end())
            return {};
        it->used = ++clock_;
        return it->image;
    }

    QImage fetch(quint64 id, const QString& path)
    {
        if (QImage held = get(id); !held.isNull())
            return held;
        QImage image;
        if (auto it = pending_.find(id); it != pending_.end()) {
            image = it->result().preview; // already under way: wait for it rather than decode twice
            pending_.erase(it);
        } else {
            image = decode_preview(path, box_).preview;
        }
        put(id, image);
        return image;
    }

    void prefetch(quint64 id, const QString& path)
    {
        harvest();
        if (held_.contains(id) || pending_.contains(id))
            return;
        pending_.insert(id, QtConcurrent::run(pool(), decode_preview, path, box_));
    }

    void put(quint64 id, const QImage& image)
    {
        if (image.isNull())
            return;
        forget(id);
        held_.insert(id, Entry{image, ++clock_});
        bytes_ += image.sizeInBytes();
        evict(id);
    }

    void forget(quint64 id)
    {
        if (auto it = held_.find(id); it != held_.end()) {
            bytes_ -= it->image.sizeInBytes();
            held_.erase(it);
        }
        pending_.remove(id); // a running decode finishes on its own; its result is dropped
    }

    // Keeps only the most recently used preview (the photo on screen).
    void release()
    {
        harvest();
        quint64 newest = 0, used = 0;
        for (auto it = held_.begin(); it != held_.end(); ++it)
            if (it->used >= used) {
                used = it->used;
                newest = it.key();
            }
        evict(newest, 0);
    }

    bool held(quint64 id) const { return held_.contains(id); }
    qint64 bytes() const { return bytes_; }
    int count() const { return int(held_.size()); }
    QSize box() const { return box_; }
    void set_box(QSize box)
    {
        if (box == box_)
            return;
        box_ = box;
        // Previews made for another box would show too coarse or cost too much.
        held_.clear();
        pending_.clear();
        bytes_ = 0;
    }
    void wait()
    {
        pool()->waitForDone();
        harvest();
    }

private:
    struct Entry {
        QImage image;
        quint64 used = 0;
    };

    static QThreadPool* pool()
    {
        // One decoder beside the user-interface thread: the second core.
        static QThreadPool* p = [] {
            auto* pool = new QThreadPool;
            pool->setMaxThreadCount(1);
            return pool;
        }();
        return p;
    }

    void harvest()
    {
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (!it->isFinished()) {
                ++it;
                continue;
            }
            const QImage image = it->result().preview;
            const quint64 id = it.key();
            it = pending_.erase(it);
            if (!image.isNull() && !held_.contains(id)) {
                held_.insert(id, Entry{image, ++clock_});
                bytes_ += image.sizeInBytes();
                evict(id);
            }
        }
    }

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

    QHash<quint64, Entry> held_;
    QHash<quint64, QFuture<Decoded>> pending_;
    qint64 bytes_ = 0;
    quint64 clock_ = 0;
    QSize box_;
};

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
    static std::deque<const Photo*> list;
    return list;
}

void drop_holder(const Photo* photo)
{
    auto& list = full_holders();
    list.erase(std::remove(list.begin(), list.end(), photo), list.end());
}

QImage turned(const QImage& image, int quarters)
{
    if (quarters == 0 || image.isNull())
        return image;
    // Exact pixel rearrangements: Qt builds -90, 180 and -270 degree transforms exactly.
    return image.transformed(QTransform().rotate(quarters == 2 ? 180.0 : -90.0 * quarters));
}

QSize explicit_box;

// The last preview with edits applied: painting and the thumbnail ask for it in turn.
struct ShownSlot {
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

Photo::Photo(QString source, QSize source_size, ImageMeta meta, QImage preview)
    : id_(next_id++), source_(std::move(source)), source_size_(source_size), meta_(std::move(meta)),
      frame_{QRect(QPoint(0, 0), source_size), 0}
{
    if (!preview.isNull())
        previews().put(id_, preview);
}

Photo::~Photo()
{
    if (shown_slot().id == id_)
        shown_slot() = ShownSlot();
    previews().forget(id_);
    drop_holder(this);
}

void Photo::crop(const QRect& rect)
{
    const QRect cut = rect & QRect(QPoint(0, 0), size());
    if (cut.isEmpty())
        return;
    edits_.append(PhotoEdit{PhotoEdit::Kind::Crop, 0, cut});
    edits_changed();
}

void Photo::turn(int quarters)
{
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

void Photo::edits_changed()
{
    frame_ = resolve_edits(source_size_, edits_);
    full_ = QImage();
    full_error_.clear();
    drop_holder(this);
}

QImage Photo::screen_picture() const
{
    const QImage base = previews().fetch(id_, source_);
    if (base.isNull())
        return {};
    ShownSlot& slot = shown_slot();
    if (slot.id == id_ && slot.frame.rect == frame_.rect && slot.frame.quarters == frame_.quarters &&
        slot.base_key == base.cacheKey())
        return slot.picture;
    const QRect part = scaled_rect(frame_.rect, source_size_, base.size());
    QImage shown = turned(part == base.rect() ? base : picture_part(base, part), frame_.quarters);
    slot = ShownSlot{id_, frame_, base.cacheKey(), shown};
    return shown;
}

void Photo::prefetch() const
{
    previews().prefetch(id_, source_);
}

bool Photo::preview_held() const
{
    return previews().held(id_);
}

const QImage& Photo::full() const
{
    if (!full_.isNull())
        return full_;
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
    // Only the framed part is decoded: a crop costs less time and memory than the whole.
    const QSize wanted = s.frame.quarters % 2 ? at_least.transposed() : at_least;
    if (!image_file::load_part(s.source, s.frame.rect, cut, whole, &why, wanted)) {
        if (error)
            *error = why;
        return {};
    }
    const bool reduced = wanted.isValid() && cut.size() != s.frame.rect.size() && cut.width() >= wanted.width() &&
                         cut.height() >= wanted.height() && cut.width() < s.frame.rect.width();
    if (whole != s.source_size || (cut.size() != s.frame.rect.size() && !reduced)) {
        if (error)
            *error = QStringLiteral("файл изменился после загрузки");
        return {};
    }
    QImage out = turned(cut, s.frame.quarters);
    if (out.isNull() && error)
        *error = QStringLiteral("недостаточно памяти");
    return out;
}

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
std::atomic<int> next_copy{1};

// A name of our own for the copy; the extension stays, as some readers go by it.
QString copy_name(const QString& original)
{
    QString ext = QFileInfo(original).suffix().toLower();
    for (QChar c : ext)
        if (!(c.isLetterOrNumber() && c.unicode() < 128)) {
            ext.clear();
            break;
        }
    const QString stem = QStringLiteral("photo-%1").arg(next_copy++, 5, 10, QLatin1Char('0'));
    return ext.isEmpty() ? stem : stem + QLatin1Char('.') + ext;
}

// Room left after the copy, so that sheets and exports still fit.
constexpr qint64 disk_reserve = 64LL << 20;
} // namespace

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
    const QStorageInfo disk(folder);
    if (disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < info.size() + disk_reserve) {
        s.copy_failed = true;
        s.error = QStringLiteral("недостаточно места на диске (свободно %1 МБ)").arg(disk.bytesAvailable() >> 20);
        return s;
    }
    const QString copy = folder + QLatin1Char('/') + copy_name(path);
    QFile source(path);
    if (!source.copy(copy)) {
        s.copy_failed = true;
        s.error = source.errorString();
        QFile::remove(copy);
        return s;
    }
    if (QFileInfo(copy).size() != info.size()) {
        // The file changed under the copy (a card being pulled): take nothing half-read.
        QFile::remove(copy);
        s.copy_failed = true;
        s.error = QStringLiteral("файл изменился во время копирования");
        return s;
    }
    QFile::setPermissions(copy, QFileDevice::ReadOwner);
    if (!image_file::load_preview(copy, box, s.preview, s.full_size, s.meta, false, &s.error, &s.failure)) {
        QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile::remove(copy);
        s.preview = QImage();
        return s;
    }
    s.copy = copy;
    return s;
}

PhotoSource read_private_copy(const QString& copy, QSize box)
{
    PhotoSource s;
    if (image_file::load_preview(copy, box, s.preview, s.full_size, s.meta, false, &s.error, &s.failure))
        s.copy = copy;
    else
        s.preview = QImage();
    return s;
}

std::shared_ptr<Photo> make_photo(PhotoSource&& s)
{
    if (s.copy.isEmpty() || s.preview.isNull())
        return {};
    image_file::add_exif(s.copy, s.meta);
    return std::make_shared<Photo>(s.copy, s.full_size, std::move(s.meta), std::move(s.preview));
}

void discard_photo_source(const PhotoSource& s)
{
    if (s.copy.isEmpty())
        return;
    QFile::setPermissions(s.copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::remove(s.copy);
}

namespace photo_cache {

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

} // namespace photo_cache
