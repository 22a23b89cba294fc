// Automatic framing: the largest frame of the held ratio around the faces on the photo, and
// "crop all" for the everyday order of one format.
#include "auto_frame.h"
#include "controls.h"
#include "dialogs.h"
#include "face_detect.h"
#include "formats.h"
#include "image_view.h"
#include "photo.h"
#include "photo_page.h"
#include "run_progress.h"
#include "unit_main.h"

#include <QCheckBox>
#include <QHash>

QList<QRect> Tform_main::faces_on(ImageView* view)
{
    if (!view || !face_detect::available())
        return {};
    // Found on the preview (never the full picture) and remembered per photo and framing,
    // so coming back to a photo costs nothing.
    static QHash<QString, QList<QRect>> known;
    const auto& photo = view->photo();
    // The picture as it is now: the source's part it shows and how it is turned.
    const PhotoFrame f = photo ? photo->frame() : PhotoFrame{};
    const QString key = photo ? QStringLiteral("%1/%2,%3,%4,%5/%6")
                                    .arg(photo->id())
                                    .arg(f.rect.x())
                                    .arg(f.rect.y())
                                    .arg(f.rect.width())
                                    .arg(f.rect.height())
                                    .arg(f.quarters)
                              : QString();
    if (!key.isEmpty())
        if (auto it = known.constFind(key); it != known.constEnd())
            return *it;
    const QImage picture = view->screen_picture();
    const QSize full = view->image_size();
    QList<QRect> faces;
    if (!picture.isNull() && !full.isEmpty()) {
        const double kx = double(full.width()) / picture.width();
        const double ky = double(full.height()) / picture.height();
        for (const QRect& f : face_detect::detect(picture))
            faces.append(QRect(int(f.x() * kx), int(f.y() * ky), int(f.width() * kx), int(f.height() * ky)));
    }
    if (!key.isEmpty()) {
        if (known.size() > 4096)
            known.clear();
        known.insert(key, faces);
    }
    return faces;
}

QRect Tform_main::auto_frame_for(ImageView* view, double ratio)
{
    return view ? auto_frame_rect(view->image_size(), ratio, faces_on(view)) : QRect();
}

void Tform_main::crop_allClick()
{
    if (page_count() == 0)
        return;
    set_selection_aspect_and_res(); // the current format, as the buttons show it
    const int code = current_format;
    const PrintFormat* format = format_row(code);
    if (!format)
        return;
    QList<int> todo;
    for (int i = 0; i < page_count(); ++i)
        if (page(i)->tag() == 0)
            todo << i;
    if (todo.isEmpty()) {
        dialogs().message(QStringLiteral("Все фотографии уже обработаны."));
        return;
    }
    if (!dialogs().confirm(QStringLiteral("Обрезать автоматически фотографий: %1 в формат %2 мм?\n"
                                          "Уже обработанные фотографии не изменятся; обрезку каждой можно "
                                          "отменить клавишами Ctrl+Z.")
                               .arg(todo.size())
                               .arg(format->button_stem)))
        return;

    const int shown = current_index();
    const bool follow = auto_orientation->isChecked();
    const auto chosen = Orientation(h_or_v->ItemIndex());
    run_progress->start(int(todo.size()), true, {this});
    int done = 0;
    for (int i : todo) {
        if (run_progress->cancelled())
            break;
        PhotoPage* p = page(i);
        if (!p || p->tag() != 0)
            continue;
        ImageView* view = p->view();
        const Orientation o = follow ? ::auto_orientation(view->image_size(), code) : chosen;
        const double ratio = selection_ratio(code, o);
        view->setSelectionAspectRatio(ratio);
        view->select(auto_frame_for(view, ratio));
        if (view->Selected())
            crop_page(p);
        run_progress->step(++done);
    }
    const bool cancelled = run_progress->cancelled();
    run_progress->finish();
    set_current_page(shown);
    set_selection_aspect_and_res();
    get_stat();
    set_status(cancelled ? QStringLiteral("Обрезка прервана: обрезано фотографий %1 из %2.").arg(done).arg(todo.size())
                         : QStringLiteral("Обрезано фотографий: %1.").arg(done));
}
