#include "photo_tabs.h"

#include <QEvent>
#include <QStyleOptionTab>

QSize MeasuredTabBar::tabSizeHint(int index) const
{
    const QString key = (tabIcon(index).isNull() ? QStringLiteral("0") : QStringLiteral("1")) + tabText(index);
    if (auto it = sizes_.constFind(key); it != sizes_.constEnd())
        return *it;
    if (sizes_.size() > 4096)
        sizes_.clear();
    const QSize size = QTabBar::tabSizeHint(index);
    sizes_.insert(key, size);
    return size;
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
        sizes_.clear(); // measured with another font or style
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
    emit set_changed();
}

void PhotoTabs::tabRemoved(int index)
{
    QTabWidget::tabRemoved(index);
    emit set_changed();
}
