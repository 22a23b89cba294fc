// Placeholder until the thumbnail board is built.
#include "unit_thumb.h"

Tform_thumb* form_thumb = nullptr;

Thumbnail::Thumbnail(QWidget* parent) : QLabel(parent) {}
void Thumbnail::set_picture(QImage image) { picture = std::move(image); }
void Thumbnail::refresh() {}
void Thumbnail::mousePressEvent(QMouseEvent*) {}
void Thumbnail::mouseMoveEvent(QMouseEvent*) {}
void Thumbnail::mouseReleaseEvent(QMouseEvent*) {}
void Thumbnail::mouseDoubleClickEvent(QMouseEvent*) {}
void Thumbnail::contextMenuEvent(QContextMenuEvent*) {}
int thumb_index(QWidget* t)
{
    auto* th = qobject_cast<Thumbnail*>(t);
    return th ? th->tag : -1;
}
Tform_thumb::Tform_thumb(QWidget* parent) : QDialog(parent)
{
    form_thumb = this;
    setWindowTitle(QStringLiteral("Окно миниатюр"));
}
Tform_thumb::~Tform_thumb()
{
    if (form_thumb == this)
        form_thumb = nullptr;
}
QList<Thumbnail*> Tform_thumb::thumbs() const { return {}; }
Thumbnail* Tform_thumb::thumb_for(int) const { return nullptr; }
Thumbnail* Tform_thumb::add_thumb(const QImage&, int) { return nullptr; }
void Tform_thumb::remove_thumb(Thumbnail*) {}
void Tform_thumb::miniature_draw_labels(Thumbnail*) {}
void Tform_thumb::draw_frame() {}
void Tform_thumb::AllImageMouseDown(Thumbnail*, Qt::MouseButton, QPoint) {}
void Tform_thumb::AllImageMouseMove(Thumbnail*, QPoint) {}
void Tform_thumb::AllImageMouseUp(Thumbnail*) {}
void Tform_thumb::FormActivate() {}
void Tform_thumb::FormKeyDown(int) {}
void Tform_thumb::SpeedButton1Click() {}
void Tform_thumb::pmenuPopup(Thumbnail*) {}
void Tform_thumb::N1Click() {}
void Tform_thumb::N2Click() {}
void Tform_thumb::menu_dbl_click(Thumbnail*) {}
void Tform_thumb::flip_number(QAction*) {}
void Tform_thumb::showEvent(QShowEvent* e) { QDialog::showEvent(e); }
void Tform_thumb::keyPressEvent(QKeyEvent* e) { QDialog::keyPressEvent(e); }
bool Tform_thumb::event(QEvent* e) { return QDialog::event(e); }
