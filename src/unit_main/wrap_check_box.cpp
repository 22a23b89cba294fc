/*
 * Makes a check box whose height depends on its width and whose caption is painted word-wrapped
 * beside the style's indicator. Layout asks heightForWidth, which measures the wrapped caption in
 * the width left after the indicator and its spacing. paintEvent draws the indicator alone and the
 * text into that same strip, so measuring and drawing use one split.
 */
#include "wrap_check_box.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

WrapCheckBox::WrapCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
    p.setHeightForWidth(true);
    setSizePolicy(p);
}

int WrapCheckBox::indicator_width() const
{
    return style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this)
        + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, this);
}

QRect WrapCheckBox::text_rect(int width) const
{
    // The text column is never narrower than 20 pixels, so a very narrow widget still measures
    // something; the 10000 height only bounds the measurement.
    const int w = qMax(20, width - indicator_width());
    return fontMetrics().boundingRect(QRect(0, 0, w, 10000), Qt::TextWordWrap, text());
}

int WrapCheckBox::heightForWidth(int width) const
{
    return qMax(text_rect(width).height(), style()->pixelMetric(QStyle::PM_IndicatorHeight)) + 2;
}

QSize WrapCheckBox::sizeHint() const
{
    return {200, heightForWidth(200)};
}

QSize WrapCheckBox::minimumSizeHint() const
{
    return {80, heightForWidth(200)};
}

void WrapCheckBox::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    opt.text.clear();
    opt.rect = QRect(0, 1, indicator_width(), style()->pixelMetric(QStyle::PM_IndicatorHeight) + 2);
    p.drawControl(QStyle::CE_CheckBox, opt);
    const QRect r(indicator_width(), 0, width() - indicator_width(), height());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(r, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text());
}

bool WrapCheckBox::hitButton(const QPoint& pos) const
{
    // Clicks anywhere on the widget, caption included, toggle the box.
    return rect().contains(pos);
}
