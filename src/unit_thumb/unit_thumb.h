#pragma once
// The thumbnail board: one draggable picture per photo, its number, format mark and frame.
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QPoint>

class QAction;
class QMenu;
class QScrollArea;
class QToolButton;

// A thumbnail on the board; its tag is the position of its photo page.
class Thumbnail : public QLabel {
    Q_OBJECT
public:
    explicit Thumbnail(QWidget* parent = nullptr);
    int tag = 0;
    QImage picture; // scaled photo with labels and frame drawn in
    void set_picture(QImage image); // size follows the picture
    void refresh(); // shows picture
protected:
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
};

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
    QMenu* pmenu = nullptr;
    QAction* N1 = nullptr; // "Перейти"
    QMenu* N3 = nullptr;   // "Номер"
    QAction* N4 = nullptr; // separator
    QAction* N2 = nullptr; // "Удалить"

    bool drag_flag = false;
    QPoint grab_point;
    int selected_index = 0;
    int menu_index = 0;

    // Thumbnails in board order (creation order, as the board lists its children).
    QList<Thumbnail*> thumbs() const;
    Thumbnail* thumb_for(int photo_index) const; // first whose tag equals it
    Thumbnail* add_thumb(const QImage& scaled, int index);
    void remove_thumb(Thumbnail* thumb);

    void miniature_draw_labels(Thumbnail* thumb);
    void draw_frame();
    void AllImageMouseDown(Thumbnail* thumb, Qt::MouseButton button, QPoint pos);
    void AllImageMouseMove(Thumbnail* thumb, QPoint pos);
    void AllImageMouseUp(Thumbnail* thumb);
    void FormActivate();
    void FormKeyDown(int key);
    void SpeedButton1Click();
    void pmenuPopup(Thumbnail* thumb);
    void N1Click();
    void N2Click();
    void menu_dbl_click(Thumbnail* thumb);
    void flip_number(QAction* item);

protected:
    void showEvent(QShowEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    bool event(QEvent*) override;
};

extern Tform_thumb* form_thumb;
