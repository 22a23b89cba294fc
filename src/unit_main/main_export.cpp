// Export of single prints: every processed photo at print size, stamped, 300 dpi, EXIF date.
#include "dialogs.h"
#include "export_date.h"
#include "file_filters.h"
#include "formats.h"
#include "image_view.h"
#include "photo_page.h"
#include "unit_layout.h"
#include "unit_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>

void Tform_main::SpeedButton7Click()
{
    const int count = page_count(); // the set does not change during the run
    const int processed = processed_count();
    if (processed == 0) {
        dialogs().message(QStringLiteral("Не обработано ни одной фотографии, сохранять нечего."));
        return;
    }
    if (!form_layout || !form_layout->SaveImageEnDialog1.Execute())
        return;
    const SeriesName name = split_file_name(form_layout->SaveImageEnDialog1.FileName);

    ImageView work(this); // the working image of this run, never shown
    work.hide();
    work.set_selectable(false);

    int failed = 0;
    for (int i = 0; i < count; ++i) {
        PhotoPage* p = page(i);
        const PrintFormat* format = p ? format_row(p->tag()) : nullptr;
        if (format) {
            const unsigned n = unsigned(i) + 1;
            // Repaint only: operator input waits, so the set cannot change under the loop.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            set_status(QStringLiteral("Сохраняю... ") + QString::number(n));
            work.set_image(p->view()->image()); // shared until resize writes
            resize(&work, p->tag());
            print_comment(&work, p->caption());
            ImageMeta& meta = work.meta();
            meta = ImageMeta{};
            meta.has_exif = true;
            meta.exif_datetime = export_exif_date(p->view()->meta().exif_datetime, p->view()->meta().exif_datetime_original);
            meta.exif_datetime_original = meta.exif_datetime; // one date in both fields
            meta.dpi_x = sheet_dpi;
            meta.dpi_y = sheet_dpi;
            const QString file = series_file_name(name.folder, name.base, format->export_label, n, name.extension);
            // A print that silently fails to be written would be missing from the order: the
            // operator hears of the first failure, and the end status counts them all.
            if (!work.SaveToFile(file)) {
                if (failed == 0)
                    dialogs().message(QStringLiteral("Не удалось сохранить файл %1:\n%2")
                                          .arg(QDir::toNativeSeparators(file), work.last_error()));
                ++failed;
            }
        }
        set_status(QStringLiteral("OK"));
    }
    if (failed > 0)
        set_status(QStringLiteral("Не сохранено файлов: %1 из %2").arg(failed).arg(processed));
}
