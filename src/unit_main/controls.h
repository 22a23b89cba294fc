#pragma once
// Small controls of the main window that Qt has no exact counterpart for.
#include <QColor>
#include <QGroupBox>
#include <QSpinBox>
#include <QWidget>
#include <functional>

class QButtonGroup;

// A colour swatch: paints its fill colour; a mouse release over it runs on_mouse_up.
class ColorSwatch : public QWidget {
    Q_OBJECT
public:
    explicit ColorSwatch(const QColor& color, QWidget* parent = nullptr);
    QColor color() const { return color_; }
    void set_color(const QColor& color);
    std::function<void()> on_mouse_up;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QColor color_;
};

// A spin edit that takes no typing and moves only in steps of 1 (arrows, arrow keys); Page Up
// and Page Down go on to the window, where they move between photos.
class StepSpinBox : public QSpinBox {
    Q_OBJECT
public:
    StepSpinBox(int min, int max, int value, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A green outline drawn around a format button; never takes the mouse.
class OutlineFrame : public QWidget {
    Q_OBJECT
public:
    explicit OutlineFrame(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// A radio group with a chosen item index. Changing the item, by a click or by code, runs
// on_click, as the operator's click would.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& title, const QStringList& items, QWidget* parent = nullptr);
    int ItemIndex() const;
    void setItemIndex(int index);
    std::function<void()> on_click;

private:
    QButtonGroup* group_;
};
