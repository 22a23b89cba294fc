#include "photo_tabs.h"

#include <QEvent>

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
