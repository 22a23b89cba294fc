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
    QSize minimumTabSizeHint(int index) const override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void initStyleOption(QStyleOptionTab* option, int index) const override;

private:
    // A tab's measured sizes, by caption, for tabs without [0] and with [1] an icon: the bar
    // lays out every tab whenever one is added, removed or changed.
    struct Measured {
        QSize full, least;
    };
    Measured measured(int index) const;
    mutable QHash<QString, Measured> sizes_[2];
    mutable bool measuring_least_ = false; // Qt measures the least size through tabSizeHint
    bool painting_ = false;
};

class PhotoTabs : public QTabWidget {
    Q_OBJECT
public:
    explicit PhotoTabs(QWidget* parent = nullptr);

signals:
    void set_changed(); // a page was added, removed or moved
    void page_inserted(int index);
    void page_removed(int index);

protected:
    void tabInserted(int index) override;
    void tabRemoved(int index) override;
};
