#pragma once
// The image view: holds one picture at full resolution with its metadata, shows it fitted,
// lets the left mouse draw a selection whose height stays width x ratio (in image pixels),
// and offers crop, resample, rotate, load, save.
// It holds either plain pixels (sheets, working images) or a Photo: then it paints the photo's
// preview, crops and quarter turns become the photo's edits, and image() renders the full
// resolution picture on demand; everything still speaks full-resolution image pixels.
#include "image_meta.h"
#include "load_failure.h"
#include "view_geometry.h"

#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <utility>

class Photo;

class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);

    const QImage& image() const;         // full resolution; a photo's is rendered on demand
    void set_image(QImage image);        // drops the selection; keeps the zoom mode; plain pixels
    void set_photo(std::shared_ptr<Photo> photo); // as set_image, the photo's picture
    const std::shared_ptr<Photo>& photo() const { return photo_; } // null for plain pixels
    QSize image_size() const;            // of image(), without rendering it
    QImage screen_picture() const;       // what is painted: the photo's preview, or image()
    bool undo_edit();                    // a photo's last crop or turn undone; false if none
    // Paints into the picture where it lies (no copy unless someone else shares it), then
    // shows the result; the selection is dropped as for any change of pixels.
    template <class Edit>
    void edit_image(Edit&& edit)
    {
        detach_photo();
        std::forward<Edit>(edit)(image_);
        image_replaced();
    }
    ImageMeta& meta();
    const ImageMeta& meta() const;

    bool LoadFromFile(const QString& path); // image and meta; unchanged on failure
    bool SaveToFile(const QString& path);   // by extension, JPEG quality 100
    QString last_error() const { return last_error_; }
    LoadFailure last_load_failure() const { return last_load_failure_; } // of the last LoadFromFile

    void Fit();                 // whole image visible, largest scale that fits
    double zoom() const { return zoom_; }
    void set_zoom(double zoom); // 1.0 = one image pixel per screen pixel

    // Selection, in image pixels.
    bool Selected() const { return !selection_.isEmpty(); }
    QRect selection() const { return selection_; }
    void select(const QRect& rect); // as if drawn with the mouse: ratio held, clamped to image
    void DeSelect();
    double SelectionAspectRatio() const { return ratio_; }
    void setSelectionAspectRatio(double ratio); // height / width; 0 = free
    void set_selectable(bool on) { selectable_ = on; }
    // Draws the selection outline red (the selection would print too coarse).
    void set_outline_warning(bool on);
    bool outline_warning() const { return outline_warning_; }

    void CropSel();                 // image := the selected part; no selection: nothing
    // image := white paper of canvas (in image pixels) with the picture where it was on it;
    // false when the canvas keeps none of the picture. A photo takes it as an edit.
    bool PadTo(const QRect& canvas);
    // Where the photo itself lies in the image: inside its white paper once padded.
    QRect photo_part() const;
    void Rotate(double degrees);    // positive counter-clockwise; quarter and half turns exact
    void Resample(int w, int h);    // bilinear, proportions not kept

    // View <-> image coordinates (the one mapping pair).
    QPointF map_to_image(const QPointF& view_point) const;
    QPointF map_to_view(const QPointF& image_point) const;

    int cache_builds() const { return cache_builds_; } // scaled pixmaps made so far (tests)

signals:
    void mouse_released(ImageView* view, Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint pos);
    void double_clicked(ImageView* view);
    void image_changed(); // the pixels were replaced (load, set_image, crop, rotate, resample)
    void selection_changed(); // drawn, moved, resized or removed

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void image_replaced();         // after the pixels changed: selection, cache, fit, signal
    void set_selection(const QRect& rect);
    void update_ants();            // the outline timer runs only for a shown selection
    void place();                  // refit or keep the offset valid after a size change
    QRectF selection_view_rect() const;
    QRect image_bounds() const { return QRect(QPoint(0, 0), image_size()); }
    void detach_photo();           // a photo becomes plain pixels (edits no exact turn can hold)
    void scroll_towards(const QPoint& view_pos); // while dragging against the view's edge
    void ensure_cache(const QRect& visible_image_rect);

    QImage image_;
    ImageMeta meta_;
    std::shared_ptr<Photo> photo_;
    qint64 version_ = 1;  // bumped whenever the picture changes
    QString last_error_;
    LoadFailure last_load_failure_ = LoadFailure::None;
    double zoom_ = 1.0;
    bool fit_ = true;     // zoom follows the widget size
    QPointF offset_;      // view position of the image's top-left corner
    QRect selection_;
    double ratio_ = 0;
    bool selectable_ = true;
    bool outline_warning_ = false;
    // Scaled pixmap cache, valid for the zoom and image it was made for.
    QPixmap cache_;
    double cache_zoom_ = 0;
    qint64 cache_key_ = 0;
    QRect cache_source_;  // image pixels the cache covers
    int cache_builds_ = 0;
    QTimer ants_;         // animates the selection outline
    int ants_phase_ = 0;
    // drag state
    enum class Drag { None, New, Move, Resize };
    Drag drag_ = Drag::None;
    Handle drag_handle_ = Handle::None; // which handle a Resize drags
    QPointF drag_start_;  // image pixels
    QRect drag_rect_;     // the selection when the drag began
};
