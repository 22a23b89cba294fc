#pragma once
// The thumbnail board: one draggable picture per photo, its number, format mark and frame,
// and the context menu that goes to, renumbers or deletes a photo.
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QPoint>

#include "thumb_geometry.h"

class QAction;
class QButtonGroup;
class QMenu;
class QScrollArea;
class QToolButton;

// Thumbnail picture of a photo: smooth scale to thumb_size, RGB32 so labels can be drawn in.
QImage thumb_picture(const QImage& photo);
// The same from a reduced picture (a preview) of a photo whose whole size is whole; a shape
// longer than the longest thumbnail is letterboxed.
QImage thumb_picture(const QImage& picture, QSize whole);

// A thumbnail on the board; its tag is the position of its photo page.
class Thumbnail : public QLabel {
    Q_OBJECT
public:
    explicit Thumbnail(QWidget* parent = nullptr);
    int tag = 0;                  // position of its photo in the order
    quint64 photo_id = 0;         // the order's id of its photo
    QImage picture;               // scaled photo with labels and frame drawn in
    QMenu* popup_menu = nullptr;  // the context menu attached to it, none until attached
    ThumbScale scale = ThumbScale::Medium; // the size it is shown at
    void set_picture(QImage image); // size follows the picture
    void refresh();                 // shows picture at its scale
protected:
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
};

// Photo index of a thumbnail; -1 for anything else.
int thumb_index(QWidget* thumbnail);

class Tform_thumb : public QDialog {
    Q_OBJECT
public:
    explicit Tform_thumb(QWidget* parent = nullptr);
    ~Tform_thumb() override;

    QScrollArea* SBOX = nullptr;
    QWidget* board = nullptr; // the scroll box's content
    QWidget* bottom_toolbar = nullptr;
    QToolButton* SpeedButton1 = nullptr; // "Закрыть"
    QToolButton* arrange_button = nullptr; // lays the thumbnails out in rows, in photo order
    QLabel* empty_hint = nullptr;          // says how to get photos while the board is empty
    // The thumbnail size control: three exclusive buttons, ids are ThumbScale values.
    QButtonGroup* size_group = nullptr;
    QToolButton* size_small = nullptr;  // "Мелкие"
    QToolButton* size_medium = nullptr; // "Средние"
    QToolButton* size_large = nullptr;  // "Крупные"
    QMenu* pmenu = nullptr;
    QAction* N1 = nullptr; // "Перейти"
    QMenu* N3 = nullptr;   // "Номер"
    QAction* N4 = nullptr; // separator
    QAction* N2 = nullptr; // "Удалить"

    bool drag_flag = false;
    QPoint grab_point; // thumbnail pixels
    int selected_index = 0;
    int menu_index = 0;

    // Thumbnails in board order (stacking order, bottom first).
    QList<Thumbnail*> thumbs() const;
    Thumbnail* thumb_for(int photo_index) const; // first whose tag equals it
    Thumbnail* thumb_of_photo(quint64 id) const;
    // A thumbnail for the photo at index of the order.
    Thumbnail* add_thumb(const QImage& scaled, int index);
    void remove_thumb(Thumbnail* thumb);
    // In the grid the thumbnails are laid out again; then the board grows to hold every
    // thumbnail's right and bottom edge.
    void update_board();
    void arrange_in_grid(); // rows across the visible board, in photo order, kept so from now on

    BoardLayout board_layout() const { return board_layout_; }
    void set_board_layout(BoardLayout layout);
    ThumbScale thumb_scale() const { return thumb_scale_; }
    void set_thumb_scale(ThumbScale scale);

    void miniature_draw_labels(Thumbnail* thumb);
    void draw_frame();
    void AllImageMouseDown(Thumbnail* thumb, Qt::MouseButton button, QPoint pos);
    void AllImageMouseMove(Thumbnail* thumb, QPoint pos);
    void AllImageMouseUp(Thumbnail* thumb);
    void FormActivate();
    void FormKeyDown(int key);
    void SpeedButton1Click();
    void pmenuPopup(Thumbnail* thumb);
    void open_menu(Thumbnail* thumb, QPoint global_pos); // pmenuPopup, then the menu at the point
    void N1Click();
    void N2Click();
    void menu_dbl_click(Thumbnail* thumb);
    void flip_number(QAction* item);

protected:
    void showEvent(QShowEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    bool event(QEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void layout_changed(); // the layout or the thumbnail size was changed

private:
    void watch_keys(QWidget* widget); // this window sees the keys of widget and its children
    void place_in_grid();

    BoardLayout board_layout_ = BoardLayout::Free;
    ThumbScale thumb_scale_ = ThumbScale::Medium;
};

extern Tform_thumb* form_thumb;
