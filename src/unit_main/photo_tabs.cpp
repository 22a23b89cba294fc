#include "photo_tabs.h"

#include <QEvent>
#include <QStyleOptionTab>

MeasuredTabBar::Measured MeasuredTabBar::measured(int index) const
{
    const QString text = tabText(index);
    auto& sizes = sizes_[tabIcon(index).isNull() ? 0 : 1];
    if (auto it = sizes.constFind(text); it != sizes.constEnd())
        return *it;
    if (sizes.size() > 4096)
        sizes.clear();
    Measured m;
    m.full = QTabBar::tabSizeHint(index);
    measuring_least_ = true;
    m.least = QTabBar::minimumTabSizeHint(index);
    measuring_least_ = false;
    sizes.insert(text, m);
    return m;
}

QSize MeasuredTabBar::tabSizeHint(int index) const
{
    // Asked by the least-size measure with the caption elided for the moment: measured as it is.
    if (measuring_least_)
        return QTabBar::tabSizeHint(index);
    return measured(index).full;
}

QSize MeasuredTabBar::minimumTabSizeHint(int index) const
{
    return measured(index).least;
}

void MeasuredTabBar::paintEvent(QPaintEvent* event)
{
    painting_ = true;
    QTabBar::paintEvent(event);
    painting_ = false;
}

// A paint prepares every tab's options, eliding its caption, before it skips the tabs out of
// sight: with hundreds of photos that was most of a crop's repaint. Out of sight, the rectangle
// is all a paint reads.
void MeasuredTabBar::initStyleOption(QStyleOptionTab* option, int index) const
{
    const QRect at = tabRect(index);
    if (painting_ && !at.intersects(rect())) {
        option->initFrom(this);
        option->rect = at;
        option->shape = shape();
        option->tabIndex = index;
        return;
    }
    QTabBar::initStyleOption(option, index);
}

void MeasuredTabBar::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
        sizes_[0].clear(); // measured with another font or style
        sizes_[1].clear();
        break;
    default:
        break;
    }
    QTabBar::changeEvent(event);
}

PhotoTabs::PhotoTabs(QWidget* parent) : QTabWidget(parent)
{
    setTabBar(new MeasuredTabBar(this));
    connect(tabBar(), &QTabBar::tabMoved, this, &PhotoTabs::set_changed);
}

void PhotoTabs::tabInserted(int index)
{
    QTabWidget::tabInserted(index);
    emit page_inserted(index);
    emit set_changed();
}

void PhotoTabs::tabRemoved(int index)
{
    QTabWidget::tabRemoved(index);
    emit page_removed(index);
    emit set_changed();
}
