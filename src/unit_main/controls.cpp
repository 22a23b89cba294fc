/*
 * Paints and wires the main window's small controls: a bordered colour swatch, a read-only spin
 * box that lets Page Up and Page Down reach its window, a green outline that ignores the mouse,
 * and a radio group whose button ids are item positions. The owner sets the on_mouse_up and
 * on_click callbacks, and an unset one is skipped.
 */
#include "controls.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

ColorSwatch::ColorSwatch(const QColor& color, QWidget* parent) : QWidget(parent), color_(color)
{
    setFixedSize(24, 13);
    setCursor(Qt::PointingHandCursor);
}

void ColorSwatch::set_color(const QColor& color)
{
    color_ = color;
    update();
}

void ColorSwatch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), color_);
    p.setPen(Qt::black);
    // The -1 adjustment keeps the 1 px border inside the widget, so a 24x13 swatch is outlined
    // from (0,0) to (23,12).
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ColorSwatch::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (on_mouse_up)
        on_mouse_up();
}

StepSpinBox::StepSpinBox(int min, int max, int value, QWidget* parent) : QSpinBox(parent)
{
    setRange(min, max);
    setValue(value);
    setSingleStep(1);
    // The inner line edit is made read-only to stop typing, while the arrows and arrow keys still
    // step.
    if (auto* edit = findChild<QLineEdit*>())
        edit->setReadOnly(true);
}

void StepSpinBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
        // An ignored key goes on to the parent widget instead of changing the value.
        event->ignore();
        return;
    }
    QSpinBox::keyPressEvent(event);
}

OutlineFrame::OutlineFrame(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(98, 135);
}

void OutlineFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(QPen(QColor(0, 160, 0), 2));
    // The 2 px pen is centred on the path, so the 1 px inset keeps the whole line inside the
    // 98x135 frame.
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

RadioGroup::RadioGroup(const QString& title, const QStringList& items, QWidget* parent)
    : QGroupBox(title, parent), group_(new QButtonGroup(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        // The id is the item's position, so ItemIndex returns -1 until an item is chosen.
        group_->addButton(b, i);
        layout->addWidget(b);
    }
    // Clicking the item already chosen changes nothing and runs nothing.
    connect(group_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked && on_click)
            on_click();
    });
}

int RadioGroup::ItemIndex() const
{
    return group_->checkedId();
}

void RadioGroup::setItemIndex(int index)
{
    // An index with no button is ignored.
    if (auto* b = group_->button(index))
        b->setChecked(true); // runs on_click through the toggle, as a click would
}
