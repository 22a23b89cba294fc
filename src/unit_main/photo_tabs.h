#pragma once
// The photo page control. Its tab bar measures a tab once per caption and icon, not at every
// change of any tab: with hundreds of photos, every insert, crop or removal would otherwise
// measure every caption again through the style sheet.
#include <QHash>
#include <QTabBar>
#include <QTabWidget>

class MeasuredTabBar : public QTabBar {
    Q_OBJECT
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void initStyleOption(QStyleOptionTab* option, int index) const override;

private:
    mutable QHash<QString, QSize> sizes_; // by caption, with or without an icon
    bool painting_ = false;
};

class PhotoTabs : public QTabWidget {
    Q_OBJECT
public:
    explicit PhotoTabs(QWidget* parent = nullptr);

signals:
    void set_changed(); // a page was added, removed or moved

protected:
    void tabInserted(int index) override;
    void tabRemoved(int index) override;
};
