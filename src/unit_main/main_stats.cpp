// Paper usage statistics, recomputed from the photo set's format codes.
#include "controls.h"
#include "formats.h"
#include "paper_stats.h"
#include "unit_main.h"

#include <QLabel>
#include <QToolButton>

void Tform_main::get_stat()
{
    const PaperStats s = paper_stats(order().print_codes());
    // Buttons are indexed by code minus one, while s.count is indexed by the code itself, so code
    // 1 labels maket_1_check with s.count[1].
    QToolButton* buttons[] = {maket_1_check, maket_2_check, maket_3_check, maket_4_check};
    for (int code = 1; code <= format_count; ++code)
        buttons[code - 1]->setText(format_button_caption(code, s.count[code]));
    paper_total->setText(QString::number(s.sheets_total));
    QLabel* free_labels[] = {free_maket_1, free_maket_2, free_maket_3};
    OutlineFrame* frames[] = {frame1, frame2, frame3};
    // Only codes 1 to 3 have a free-places counter and an outline frame; a frame shows only while
    // its format has free places, e.g. free[2] = 0 hides frame2.
    for (int code = 1; code <= 3; ++code) {
        free_labels[code - 1]->setText(QString::number(s.free[code]));
        frames[code - 1]->setVisible(s.free[code] > 0);
    }
    const QString summary = order_summary(s);
    order_summary_label->setText(summary);
    order_summary_label->setHidden(summary.isEmpty()); // no blank gap under the counters
    SpeedButton5->setToolTip(summary);
    // The status line is cleared while any photo is still unprocessed.
    set_status(s.all_processed() ? QStringLiteral("Все фотографии обработаны") : QString());
    update_position();
    update_guide();
}
