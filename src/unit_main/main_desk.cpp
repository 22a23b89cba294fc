// The operator's desk: where the keyboard goes, what the status bar says while framing, the
// position in a long set, and the looks that tell which format is chosen.
#include "controls.h"
#include "formats.h"
#include "image_view.h"
#include "photo_page.h"
#include "print_resolution.h"
#include "set_position.h"
#include "unit_main.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

const QString Tform_main::crop_hint =
    QStringLiteral("Рамка: тяните левой кнопкой мыши; обрезка — двойной щелчок или Enter; "
                   "правая кнопка — повернуть рамку; F — целиком, с белыми полями");

void Tform_main::build_desk()
{
    // Keys belong to the photos: a button, box or radio item keeps no focus after a click, so
    // Space or an arrow can never flip a setting. A spin edit the operator clicked into keeps
    // its arrows; the photo area takes the focus back when clicked.
    for (QAbstractButton* b : findChildren<QAbstractButton*>())
        b->setFocusPolicy(Qt::NoFocus);
    for (QAbstractSpinBox* s : findChildren<QAbstractSpinBox*>())
        s->setFocusPolicy(Qt::ClickFocus);
    SPages->setFocusPolicy(Qt::NoFocus);
    SPages->tabBar()->setFocusPolicy(Qt::NoFocus);

    // A chosen format must not look like a hovered one.
    GroupBox1->setStyleSheet(QStringLiteral(
        "QToolButton { border: 1px solid transparent; border-radius: 4px; padding: 2px; }"
        "QToolButton:hover { background: #eaf1fb; border: 1px solid #a9c2e6; }"
        "QToolButton:checked { background: #a9c6ee; border: 2px solid #1a4fa0; }"
        "QToolButton:checked:hover { background: #a9c6ee; border: 2px solid #1a4fa0; }"));
    QToolButton* formats[] = {maket_1_check, maket_2_check, maket_3_check, maket_4_check};
    for (int code = 1; code <= format_count; ++code) {
        const PrintFormat* f = format_row(code);
        formats[code - 1]->setToolTip(
            QStringLiteral("Формат отпечатка %1 мм, %2 на листе A4.\nРамка выделения примет пропорции этого формата; "
                           "в скобках — сколько фото уже подготовлено для него.")
                .arg(f->button_stem)
                .arg(f->capacity));
    }
    SpeedButton5->setToolTip(QStringLiteral("Разложить все кадрированные фото по листам A4 и открыть окно макетов "
                                            "для печати или сохранения"));
    SpeedButton7->setToolTip(QStringLiteral("Сохранить каждое кадрированное фото отдельным файлом в размере печати "
                                            "(300 dpi), с датой или комментарием, если они включены"));
    SpeedButton3->setToolTip(QStringLiteral("Удалить из работы все фотографии или только обработанные"));

    guide_label = new QLabel;
    guide_label->setObjectName(QStringLiteral("guide_label"));
    // A long line is cut by the window, never widens it.
    guide_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    position_label = new QLabel;
    position_label->setObjectName(QStringLiteral("position_label"));
    QFont bold = position_label->font();
    bold.setBold(true);
    position_label->setFont(bold);
    position_label->hide();
    // Left in the status bar, before the field of the run texts.
    statusBar()->insertPermanentWidget(0, guide_label, 4);
    statusBar()->insertPermanentWidget(2, position_label);

    connect(SPages, &QTabWidget::currentChanged, this, [this](int) {
        if (dropping_)
            return; // each added photo becomes current; the drop's recount updates both once
        update_position();
        update_guide();
    });
}

void Tform_main::update_position()
{
    const int count = page_count();
    position_label->setVisible(count >= position_shown_from);
    position_label->setText(count >= position_shown_from
                                ? set_position_text(current_index(), count, processed_count())
                                : QString());
}

void Tform_main::update_guide()
{
    ImageView* view = current_view();
    QString text;
    bool warn = false;
    if (view && view->Selected()) {
        const QSize drawn = view->selection().size();
        text = resolution_text(drawn, current_format);
        warn = resolution_level(effective_dpi(drawn, current_format)) != ResolutionLevel::Good;
    } else if (page_count() > 0 && processed_count() == 0) {
        text = crop_hint; // until the first crop of the set
    }
    if (view)
        view->set_outline_warning(warn);
    guide_label->setStyleSheet(warn ? QStringLiteral("color: #c00000; font-weight: bold;") : QString());
    guide_label->setText(text);
    guide_label->setToolTip(text);
}

bool Tform_main::poor_print_resolution(const PhotoPage* page) const
{
    if (!page || !page->view()->Selected())
        return false;
    const double dpi = effective_dpi(page->view()->selection().size(), current_format);
    return resolution_level(dpi) == ResolutionLevel::Poor;
}
