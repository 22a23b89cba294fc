/*
 * Shows one picture, either plain pixels or a shared Photo, scaled into the widget, and lets the
 * left mouse draw, move and resize a selection kept in full-resolution image pixels. Load,
 * set_image, set_photo, crop, pad, rotate, resample and undo all end in image_replaced(), which
 * bumps version_, drops the selection and the scaled cache, re-places the view and emits
 * image_changed. paintEvent draws through ensure_cache(), a scaled pixmap valid only for one
 * version_, one zoom_ and the image rectangle it covers. Every selection change goes through
 * set_selection(), which clamps the rectangle and starts or stops the outline timer. With a Photo,
 * painting uses its preview, while crops, pads and quarter turns become photo edits; any other
 * edit first turns the photo into plain pixels.
 */
#include "image_view.h"

#include "image_file.h"
#include "photo.h"
#include "resample.h"

#include <QHideEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QShowEvent>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Each tick advances the dash phase by one of eight steps, so one 4-on, 4-off dash cycle takes 8
// ticks, 960 ms.
constexpr int ants_interval_ms = 120;
// Band width that hit_handle() uses when the mouse is pressed or hovers near the outline.
constexpr double handle_zone = 5;   // grab band around the outline, view pixels
// Also widens the band that the ants timer repaints, so the handle squares are refreshed too.
constexpr int handle_size = 7;      // the small squares on the outline, view pixels
// set_zoom() clamps to these limits; Fit() takes fit_placement's zoom without clamping.
constexpr double min_zoom = 1.0 / 1024;
constexpr double max_zoom = 64;
// Above this many scaled pixels only the visible part (with a margin) is cached.
constexpr qint64 whole_cache_pixels = 8'000'000;

// Fills the view wherever the picture does not cover it, and stands in for a picture that cannot
// be scaled.
const QColor background_color(128, 128, 128);
// Translucent black, alpha 110 of 255, laid over the picture outside the selection.
const QColor outer_mark_color(0, 0, 0, 110);

} // namespace

// Diagonal corner pairs share a cursor, and so do opposite edges; Handle::None falls through to
// the plain cross.
static Qt::CursorShape cursor_for(Handle handle)
{
    switch (handle) {
    case Handle::TopLeft:
    case Handle::BottomRight: return Qt::SizeFDiagCursor;
    case Handle::TopRight:
    case Handle::BottomLeft: return Qt::SizeBDiagCursor;
    case Handle::Left:
    case Handle::Right: return Qt::SizeHorCursor;
    case Handle::Top:
    case Handle::Bottom: return Qt::SizeVerCursor;
    case Handle::Inside: return Qt::SizeAllCursor;
    case Handle::None: break;
    }
    return Qt::CrossCursor;
}

ImageView::ImageView(QWidget* parent)
    : QWidget(parent)
{
    // Promises that paintEvent covers every pixel, which it does: grey where the picture is
    // absent, the cache elsewhere.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Needed so that moves without a pressed button still reach mouseMoveEvent and update the
    // handle cursor.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    ants_.setParent(this); // findable as "selection_ants"
    ants_.setObjectName(QStringLiteral("selection_ants"));
    ants_.setInterval(ants_interval_ms);
    // The phase 0..7 becomes the dash offset of the black outline.
    connect(&ants_, &QTimer::timeout, this, [this] {
        ants_phase_ = (ants_phase_ + 1) % 8;
        // Only the band around the outline changes.
        const QRect outer = selection_view_rect().toAlignedRect().adjusted(-handle_size, -handle_size,
                                                                           handle_size, handle_size);
        // Example: a view rect of 100x100 at (10,10) gives outer (3,3) 114x114 and inner (17,17)
        // 86x86, so a 14-pixel ring is repainted. A selection narrower than about 28 pixels leaves
        // inner invalid, and the whole outer rect is repainted.
        const QRect inner = outer.adjusted(2 * handle_size, 2 * handle_size, -2 * handle_size, -2 * handle_size);
        update(inner.isValid() ? QRegion(outer).subtracted(QRegion(inner)) : QRegion(outer));
    });
}

// ---- image ---------------------------------------------------------------------------------

const QImage& ImageView::image() const
{
    // A photo's full() is rendered on demand, so this call can be expensive; painting uses
    // screen_picture() instead.
    return photo_ ? photo_->full() : image_;
}

QSize ImageView::image_size() const
{
    return photo_ ? photo_->size() : image_.size();
}

QImage ImageView::screen_picture() const
{
    return photo_ ? photo_->screen_picture() : image_;
}

ImageMeta& ImageView::meta()
{
    // With a photo, its own metadata is returned; meta_ only holds data for plain pixels.
    return photo_ ? photo_->meta() : meta_;
}

const ImageMeta& ImageView::meta() const
{
    return photo_ ? photo_->meta() : meta_;
}

void ImageView::set_image(QImage image)
{
    // The photo is dropped first so that image() and meta() read image_ and meta_. meta_ itself is
    // left unchanged, so callers set it beforehand.
    photo_.reset();
    image_ = std::move(image);
    image_replaced();
}

void ImageView::set_photo(std::shared_ptr<Photo> photo)
{
    photo_ = std::move(photo);
    // Plain pixels are released because the photo now supplies everything.
    image_ = QImage();
    image_replaced();
}

// Copies the full picture and the metadata into the plain members, but does not call
// image_replaced(); every caller follows with its own.
void ImageView::detach_photo()
{
    if (!photo_)
        return;
    image_ = photo_->full();
    meta_ = photo_->meta();
    photo_.reset();
}

bool ImageView::undo_edit()
{
    if (!photo_ || !photo_->undo())
        return false;
    // An undone photo edit changes the pixels, so the selection and cache go as for any other
    // change.
    image_replaced();
    return true;
}

void ImageView::image_replaced()
{
    // The new version invalidates the cache even if a pixmap of the same zoom survives somewhere.
    ++version_;
    selection_ = QRect();
    drag_ = Drag::None;
    cache_ = QPixmap(); // its memory goes now, not at the next paint
    cache_zoom_ = 0;
    cache_key_ = 0;
    // place() runs after the selection is cleared, so it refits or clamps the offset for the new
    // size.
    place();
    // With the selection now empty, this stops the outline timer.
    update_ants();
    update();
    emit image_changed();
}

bool ImageView::LoadFromFile(const QString& path)
{
    QImage loaded;
    ImageMeta loaded_meta;
    QString error;
    // load() writes last_load_failure_ through the pointer; on failure image_, meta_ and the photo
    // stay as they were.
    if (!image_file::load(path, loaded, loaded_meta, &error, &last_load_failure_)) {
        last_error_ = error;
        return false;
    }
    last_error_.clear();
    photo_.reset();
    // meta_ is set before set_image because set_image leaves meta_ alone.
    meta_ = loaded_meta;
    set_image(std::move(loaded));
    return true;
}

bool ImageView::SaveToFile(const QString& path)
{
    const QImage& picture = image();
    // A photo whose full render failed reports that render's own error instead of the generic
    // message.
    if (picture.isNull()) {
        last_error_ = photo_ && !photo_->full_error().isEmpty() ? photo_->full_error()
                                                                : QStringLiteral("нет изображения для сохранения");
        return false;
    }
    QString error;
    // No SaveFailure pointer is passed, so only the words of the reason are kept in last_error_.
    if (!image_file::save(path, picture, meta(), &error)) {
        last_error_ = error;
        return false;
    }
    last_error_.clear();
    return true;
}

void ImageView::CropSel()
{
    if (!Selected() || image_size().isEmpty())
        return;
    // The selection is intersected with the image bounds again before cropping, guarding against
    // an empty result.
    const QRect part = selection_ & image_bounds();
    if (part.isEmpty())
        return;
    if (photo_)
        photo_->crop(part);
    else
        image_ = image_.copy(part);
    image_replaced();
}

bool ImageView::PadTo(const QRect& canvas)
{
    if (image_size().isEmpty() || canvas.isEmpty())
        return false;
    if (photo_) {
        if (!photo_->pad(canvas))
            return false;
    } else {
        // Rejects a canvas that shares no pixel with the picture, and any size that
        // pad_within_reason refuses.
        if ((canvas & image_bounds()).isEmpty() || !pad_within_reason(canvas.size(), image_.size()))
            return false;
        const QRect kept = canvas & image_bounds();
        // Example: a 100x80 picture and canvas (-10,-20) 120x100 give kept (0,0) 100x80 and an
        // offset of (10,20), so the picture lands at (10,20) on the new canvas.
        PhotoFrame frame{kept, 0, canvas.size(), kept.topLeft() - canvas.topLeft()};
        // A canvas lying wholly inside the picture is a plain crop, so the frame carries no canvas
        // size.
        if (kept == canvas)
            frame.canvas = QSize();
        image_ = padded_picture(image_.copy(kept), frame);
    }
    image_replaced();
    return true;
}

QRect ImageView::photo_part() const
{
    // Unpadded plain pixels are the photo itself, so this is the whole image.
    return photo_ ? photo_->frame().picture() : image_bounds();
}

void ImageView::Rotate(double degrees)
{
    if (image_size().isEmpty() || !std::isfinite(degrees))
        return;
    // Normalises to [0,360): -90 becomes 270, and 450 becomes 90.
    double turn = std::fmod(degrees, 360.0);
    if (turn < 0)
        turn += 360.0;
    if (turn == 0)
        return;
    if (photo_ && (turn == 90 || turn == 180 || turn == 270)) {
        // Passes 1, 2 or 3 quarter turns to the photo, which keeps them as edits.
        photo_->turn(int(turn) / 90);
        image_replaced();
        return;
    }
    // Any other angle cannot be a photo edit, so the photo becomes plain pixels first.
    detach_photo();
    QImage rotated;
    if (turn == 90 || turn == 180 || turn == 270) {
        // Qt's transform takes clockwise angles; -90, 180 and -270 are built exactly, so these
        // become plain pixel rearrangements.
        rotated = image_.transformed(QTransform().rotate(turn == 180 ? 180.0 : -turn));
    } else {
        // An arbitrary turn grows the bounding box; it is drawn over a white RGB32 canvas so that
        // any uncovered corners come out white.
        const QImage turned = image_.transformed(QTransform().rotate(-turn), Qt::FastTransformation);
        rotated = QImage(turned.size(), QImage::Format_RGB32);
        if (rotated.isNull())
            return;
        rotated.fill(Qt::white);
        QPainter painter(&rotated);
        painter.drawImage(0, 0, turned);
    }
    if (rotated.isNull())
        return; // out of memory: keep the picture as it was
    image_ = std::move(rotated);
    image_replaced();
}

void ImageView::Resample(int w, int h)
{
    // The same size, a non-positive size or an empty picture leaves everything as it is, without
    // image_replaced().
    if (image_size().isEmpty() || w <= 0 || h <= 0 || image_size() == QSize(w, h))
        return;
    detach_photo();
    QImage scaled = resample::to_size(image_, QSize(w, h)); // the prints' own filter
    if (scaled.isNull())
        return;
    image_ = std::move(scaled);
    image_replaced();
}

// ---- zoom and placement --------------------------------------------------------------------

void ImageView::Fit()
{
    fit_ = true;
    place();
    update();
}

void ImageView::set_zoom(double zoom)
{
    // Written as !(zoom > 0) so that NaN is rejected along with zero and negatives.
    if (!(zoom > 0))
        return;
    zoom = std::clamp(zoom, min_zoom, max_zoom);
    // The image point under the view's centre stays there.
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QPointF fixed = map_to_image(centre);
    fit_ = false;
    zoom_ = zoom;
    // Example: an 800x600 view, offset 0 and zoom 1 put image point (400,300) at the centre. Zoom
    // 2 gives offset (-400,-300), which keeps it there until place() clamps the offset.
    offset_ = centre - fixed * zoom_;
    place();
    update();
}

void ImageView::place()
{
    if (fit_) {
        // In fit mode the zoom follows the widget, so a resize or a new picture refits it.
        const ViewPlacement p = fit_placement(image_size(), size());
        zoom_ = p.zoom;
        offset_ = p.offset;
    } else {
        // Otherwise the user's zoom is kept and only the offset is pulled back within range.
        offset_ = clamp_offset(offset_, scaled_size(image_size(), zoom_), size());
    }
}

void ImageView::resizeEvent(QResizeEvent*)
{
    place();
}

QPointF ImageView::map_to_image(const QPointF& view_point) const
{
    // The inverse of map_to_view: view = image * zoom_ + offset_.
    return (view_point - offset_) / zoom_;
}

QPointF ImageView::map_to_view(const QPointF& image_point) const
{
    return image_point * zoom_ + offset_;
}

// ---- selection -----------------------------------------------------------------------------

void ImageView::select(const QRect& rect)
{
    set_selection(rect);
}

void ImageView::DeSelect()
{
    set_selection(QRect());
}

void ImageView::setSelectionAspectRatio(double ratio)
{
    // NaN, infinity, zero and negatives all mean free; the current selection is not reshaped until
    // it next changes.
    ratio_ = (ratio > 0 && std::isfinite(ratio)) ? ratio : 0.0;
}

void ImageView::set_selection(const QRect& rect)
{
    // Every change passes here, so the selection is always inside the image and in ratio.
    const QRect valid = clamped_rect(rect, ratio_, image_bounds());
    // An unchanged rectangle emits nothing, so listeners see only real changes.
    if (valid == selection_)
        return;
    selection_ = valid;
    update_ants();
    update();
    emit selection_changed();
}

void ImageView::set_outline_warning(bool on)
{
    if (on == outline_warning_)
        return;
    outline_warning_ = on;
    update();
}

QRectF ImageView::selection_view_rect() const
{
    if (selection_.isEmpty())
        return {};
    // The far corner uses x + width rather than right(), so the last pixel is covered. Example: x
    // 10, width 5 at zoom 2 spans view x 20 to 30.
    return QRectF(map_to_view(QPointF(selection_.topLeft())),
                  map_to_view(QPointF(selection_.x() + selection_.width(), selection_.y() + selection_.height())));
}

void ImageView::update_ants()
{
    // The timer runs only while a selection exists and the widget is shown, so hidden views cost
    // nothing.
    if (Selected() && isVisible()) {
        if (!ants_.isActive())
            ants_.start();
    } else {
        ants_.stop();
    }
}

void ImageView::showEvent(QShowEvent*)
{
    update_ants();
}

void ImageView::hideEvent(QHideEvent*)
{
    update_ants();
    // A hidden view keeps only its picture; the scaled copy is made again when shown.
    cache_ = QPixmap();
    cache_zoom_ = 0;
}

// ---- painting ------------------------------------------------------------------------------

void ImageView::ensure_cache(const QRect& visible)
{
    // The cache is reused only when it belongs to this version and zoom and already covers the
    // needed image rectangle.
    if (!cache_.isNull() && cache_key_ == version_ && cache_zoom_ == zoom_ && cache_source_.contains(visible))
        return;

    const QSize whole = image_size();
    const QRect bounds = image_bounds();
    const QSize full = scaled_size(whole, zoom_);
    QRect source = bounds;
    // Example: 10000x8000 at zoom 2 scales to 320M pixels, above both 8M and four times a 1000x800
    // view, so only part is cached.
    if (qint64(full.width()) * full.height() > std::max<qint64>(whole_cache_pixels, 4LL * width() * height())) {
        // Zoomed far in: cache the visible part with half a view of margin around it.
        const int mx = int(std::ceil(width() / zoom_ / 2)), my = int(std::ceil(height() / zoom_ / 2));
        // The margin is half the view expressed in image pixels, so small pans reuse the cache.
        source = visible.adjusted(-mx, -my, mx, my) & bounds;
    }
    // The scaled edges are rounded from image coordinates the same way paintEvent positions the
    // pixmap, so the pieces line up.
    const int x0 = int(std::lround(source.x() * zoom_)), y0 = int(std::lround(source.y() * zoom_));
    const int x1 = int(std::lround((source.x() + source.width()) * zoom_));
    const int y1 = int(std::lround((source.y() + source.height()) * zoom_));
    const QSize target(std::max(1, x1 - x0), std::max(1, y1 - y0));

    // A photo paints its preview: the same picture, fewer pixels.
    const QImage picture = photo_ ? photo_->screen_picture() : image_;
    // The rectangle is mapped from full-resolution pixels onto the preview's smaller size.
    const QRect from = photo_ ? scaled_rect(source, whole, picture.size()) : source;
    QImage scaled;
    // A missing picture or an empty source still yields a grey pixmap of the target size, so
    // paintEvent has something to draw.
    if (picture.isNull() || from.isEmpty()) {
        scaled = QImage(target, QImage::Format_RGB32);
        scaled.fill(background_color);
    } else if (photo_ && target.width() * 2 >= from.width() && target.height() * 2 >= from.height()) {
        // A preview is already near the screen's size: bilinear filtering is as sharp here and
        // several times quicker than the area-averaging scale, so a crop or a page switch shows
        // at once.
        scaled = QImage(target, picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                          : QImage::Format_RGB32);
        scaled.fill(Qt::transparent);
        QPainter p(&scaled);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(QPoint(0, 0), target), picture, from);
    } else if (from == picture.rect()) {
        scaled = picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        // A window onto the pixels: no copy of the big picture.
        scaled = picture_part(picture, from).scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // Records what the pixmap covers; cache_builds_ counts each rebuild.
    cache_ = QPixmap::fromImage(std::move(scaled));
    cache_zoom_ = zoom_;
    cache_key_ = version_;
    cache_source_ = source;
    ++cache_builds_;
}

void ImageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect area = event->rect();
    // Without a picture the whole dirty area is grey and nothing else is drawn.
    if (image_size().isEmpty()) {
        painter.fillRect(area, background_color);
        return;
    }

    // Rounded with toPoint(), the same rounding used to place the cache below.
    const QRect image_view(offset_.toPoint(), scaled_size(image_size(), zoom_));
    // Grey only where the picture does not cover.
    for (const QRect& r : QRegion(area).subtracted(QRegion(image_view)))
        painter.fillRect(r, background_color);

    const QRectF shown = QRectF(map_to_image(QPointF(area.topLeft())),
                                map_to_image(QPointF(area.x() + area.width(), area.y() + area.height())));
    // toAlignedRect() rounds outward, so pixels that are only partly visible are cached and drawn
    // too.
    const QRect visible = shown.toAlignedRect() & image_bounds();
    if (!visible.isEmpty()) {
        ensure_cache(visible);
        // The cache's origin is its source corner scaled and rounded as in ensure_cache, plus the
        // image offset.
        const QPoint at(offset_.toPoint() + QPoint(int(std::lround(cache_source_.x() * zoom_)),
                                                   int(std::lround(cache_source_.y() * zoom_))));
        painter.drawPixmap(at, cache_);
    }

    if (!Selected())
        return;
    const QRectF sel = selection_view_rect();
    // Mark the picture outside the selection.
    const QRegion outer = QRegion(image_view).subtracted(QRegion(sel.toAlignedRect())).intersected(area);
    for (const QRect& r : outer)
        painter.fillRect(r, outer_mark_color);

    // A half-pixel inset puts the 1-pixel pen on pixel centres just inside the rectangle.
    const QRectF line = sel.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(Qt::NoBrush);
    // The warning outline is red and two pixels wide; the normal one is white and one pixel wide.
    painter.setPen(QPen(outline_warning_ ? QColor(230, 0, 0) : QColor(Qt::white), outline_warning_ ? 2 : 1));
    painter.drawRect(line);
    QPen ants(Qt::black, 1, Qt::CustomDashLine);
    ants.setDashPattern({4, 4});
    // The black dashes over the white line shift with the phase, which makes them crawl.
    ants.setDashOffset(ants_phase_);
    painter.setPen(ants);
    painter.drawRect(line);

    // Handles appear only when the user may edit: eight squares at the corners and edge midpoints,
    // with the centre skipped.
    if (selectable_) {
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::white);
        const double xs[] = {sel.left(), sel.center().x(), sel.right()};
        const double ys[] = {sel.top(), sel.center().y(), sel.bottom()};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                if (i == 1 && j == 1)
                    continue;
                painter.drawRect(QRectF(xs[i] - handle_size / 2.0, ys[j] - handle_size / 2.0, handle_size - 1,
                                        handle_size - 1));
            }
    }
}

// ---- mouse ---------------------------------------------------------------------------------

void ImageView::scroll_towards(const QPoint& pos)
{
    QPointF shift;
    // The shift equals the overshoot. A pointer at x -15 moves the offset by +15; at width + 4 it
    // moves by -5.
    if (pos.x() < 0) shift.setX(-pos.x());
    else if (pos.x() >= width()) shift.setX(width() - 1 - pos.x());
    if (pos.y() < 0) shift.setY(-pos.y());
    else if (pos.y() >= height()) shift.setY(height() - 1 - pos.y());
    if (shift.isNull())
        return;
    const QPointF moved = clamp_offset(offset_ + shift, scaled_size(image_size(), zoom_), size());
    if (moved != offset_) {
        offset_ = moved;
        update();
    }
}

void ImageView::mousePressEvent(QMouseEvent* event)
{
    // Every press is accepted so that it never reaches the parent.
    event->accept();
    if (event->button() != Qt::LeftButton || !selectable_ || image_size().isEmpty())
        return;
    const QPointF pos = event->position();
    const Handle hit = Selected() ? hit_handle(selection_view_rect(), pos, handle_zone) : Handle::None;
    // A miss starts a new rectangle, the inside moves the current one, and any handle resizes it.
    drag_ = hit == Handle::None ? Drag::New : hit == Handle::Inside ? Drag::Move : Drag::Resize;
    drag_handle_ = hit;
    drag_rect_ = selection_;
    if (drag_ == Drag::New) {
        drag_start_ = QPointF(snap_to_grid(map_to_image(pos), image_bounds()));
        // The snapped start point is kept, and the old selection goes at once.
        set_selection(QRect()); // a click without a drag leaves no selection
    } else {
        drag_start_ = map_to_image(pos);
    }
}

void ImageView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    const QPoint pos = event->position().toPoint();
    if (drag_ == Drag::None) {
        // Hovering only changes the cursor to match the handle under the pointer.
        if (selectable_ && Selected())
            setCursor(cursor_for(hit_handle(selection_view_rect(), event->position(), handle_zone)));
        else
            setCursor(Qt::CrossCursor);
        return;
    }
    // Scrolling first means the image point below is mapped with the new offset.
    scroll_towards(pos);
    const QPointF at = map_to_image(event->position());
    const QRect bounds = image_bounds();
    switch (drag_) {
    case Drag::None:
        break;
    case Drag::New:
        set_selection(drawn_rect(drag_start_.toPoint(), snap_to_grid(at, bounds), ratio_, bounds));
        break;
    case Drag::Move: {
        const QPointF d = at - drag_start_;
        // The delta is measured from the press and applied to the rectangle saved then, so
        // rounding never accumulates.
        set_selection(moved_rect(drag_rect_, QPoint(int(std::lround(d.x())), int(std::lround(d.y()))), bounds));
        break;
    }
    case Drag::Resize:
        set_selection(resized_rect(drag_rect_, drag_handle_, snap_to_grid(at, bounds), ratio_, bounds));
        break;
    }
}

void ImageView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && drag_ != Drag::None) {
        // The release point counts as the last move.
        mouseMoveEvent(event);
        drag_ = Drag::None;
    }
    // Emitted for every button, whether or not a drag ended.
    emit mouse_released(this, event->button(), event->modifiers(), event->position().toPoint());
}

void ImageView::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        emit double_clicked(this);
}
