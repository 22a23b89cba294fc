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
#include "preview_store.h"
#include "run_progress.h"
#include "unit_main.h"

#include <QCheckBox>
#include <QHash>

namespace {
// Faces found, by photo and framing: coming back to a photo costs nothing.
QHash<QString, QList<QRect>>& known_faces()
{
    static QHash<QString, QList<QRect>> known;
    return known;
}

void remember(const QString& key, const QList<QRect>& faces)
{
    if (known_faces().size() > 4096)
        known_faces().clear();
    known_faces().insert(key, faces);
}

// The picture as it is now: the source's part it shows, how it is turned, its white paper.
QString face_key(const Photo& photo)
{
    const PhotoFrame f = photo.frame();
    return QStringLiteral("%1/%2,%3,%4,%5/%6/%7,%8,%9,%10")
        .arg(photo.id())
        .arg(f.rect.x())
        .arg(f.rect.y())
        .arg(f.rect.width())
        .arg(f.rect.height())
        .arg(f.quarters)
        .arg(f.at.x())
        .arg(f.at.y())
        .arg(f.canvas.width())
        .arg(f.canvas.height());
}

struct FacesFound {
    QString key;
    QList<QRect> faces; // in the screen picture's pixels
};

// A thread of its own beside the preview decoder: a detection takes far longer than a decode.
KeyedWorker<FacesFound>& faces_worker()
{
    static auto* w = new KeyedWorker<FacesFound>; // photos may outlive the statics at exit
    return *w;
}

void harvest_faces()
{
    for (auto& [id, found] : faces_worker().finished())
        remember(found.key, found.faces);
}
} // namespace

QList<QRect> Tform_main::faces_on(ImageView* view)
{
    if (!view || !face_detect::available())
        return {};
    // Found on the preview (never the full picture) and remembered per photo and framing.
    const auto& photo = view->photo();
    const QString key = photo ? face_key(*photo) : QString();
    QList<QRect> found;
    bool have = false;
    if (!key.isEmpty()) {
        harvest_faces();
        if (auto it = known_faces().constFind(key); it != known_faces().constEnd()) {
            found = *it;
            have = true;
        } else if (std::optional<FacesFound> ahead = faces_worker().take(photo->id()); ahead && ahead->key == key) {
            // Under way or queued: its result, rather than a second detection.
            found = ahead->faces;
            have = true;
        }
    }
    if (!have) {
        found = face_detect::detect(view->screen_picture());
        if (!key.isEmpty())
            remember(key, found);
    }
    // From the screen picture's pixels to the photo's.
    const QImage picture = view->screen_picture();
    const QSize full = view->image_size();
    QList<QRect> faces;
    if (!picture.isNull() && !full.isEmpty()) {
        const double kx = double(full.width()) / picture.width();
        const double ky = double(full.height()) / picture.height();
        for (const QRect& f : found)
            faces.append(QRect(int(f.x() * kx), int(f.y() * ky), int(f.width() * kx), int(f.height() * ky)));
    }
    return faces;
}

void Tform_main::find_faces_ahead(const QList<int>& pages)
{
    faces_worker().drop_droppable(); // meant for where the operator was
    if (!auto_frame->isChecked() || !face_detect::available())
        return;
    harvest_faces();
    for (int i : pages) {
        PhotoPage* p = page(i);
        if (!p || !p->view()->photo())
            continue;
        const Photo& photo = *p->view()->photo();
        const QString key = face_key(photo);
        if (known_faces().contains(key) || faces_worker().has(photo.id()))
            continue;
        if (auto picture = photo.screen_picture_job())
            faces_worker().queue(
                photo.id(), [picture, key] { return FacesFound{key, face_detect::detect(picture())}; }, true);
    }
}

void Tform_main::wait_for_faces_ahead()
{
    faces_worker().wait_idle();
}

QRect Tform_main::auto_frame_for(ImageView* view, double ratio)
{
    return view ? auto_frame_rect(view->image_size(), ratio, faces_on(view)) : QRect();
}

void Tform_main::crop_allClick()
{
    process_all(false);
}

void Tform_main::fit_allClick()
{
    process_all(true);
}

void Tform_main::process_all(bool whole)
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
    const bool follow = auto_orientation->isChecked();
    const auto chosen = Orientation(h_or_v->ItemIndex());
    const QString question =
        whole ? QStringLiteral("Напечатать целиком, с белыми полями, фотографий: %1 в формате %2 мм (%3)?\n"
                               "Уже обработанные фотографии не изменятся; каждую можно вернуть клавишами Ctrl+Z.")
                    .arg(todo.size())
                    .arg(format->button_stem,
                         follow ? QStringLiteral("ориентация — по каждой фотографии")
                                : chosen == Orientation::Horizontal ? QStringLiteral("горизонтально")
                                                                    : QStringLiteral("вертикально"))
              : QStringLiteral("Обрезать автоматически фотографий: %1 в формат %2 мм?\n"
                               "Уже обработанные фотографии не изменятся; обрезку каждой можно "
                               "отменить клавишами Ctrl+Z.")
                    .arg(todo.size())
                    .arg(format->button_stem);
    if (!dialogs().confirm(question))
        return;

    const int shown = current_index();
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
        if (whole) {
            fit_page(p, code, o);
        } else {
            const double ratio = selection_ratio(code, o);
            view->setSelectionAspectRatio(ratio);
            view->select(auto_frame_for(view, ratio));
            if (view->Selected())
                crop_page(p);
        }
        run_progress->step(++done);
    }
    const bool cancelled = run_progress->cancelled();
    run_progress->finish();
    set_current_page(shown);
    set_selection_aspect_and_res();
    get_stat();
    if (whole)
        set_status(cancelled ? QStringLiteral("Остановлено: подготовлено целиком фотографий %1 из %2.")
                                   .arg(done)
                                   .arg(todo.size())
                             : QStringLiteral("Подготовлено целиком, с белыми полями, фотографий: %1.").arg(done));
    else
        set_status(cancelled
                       ? QStringLiteral("Обрезка прервана: обрезано фотографий %1 из %2.").arg(done).arg(todo.size())
                       : QStringLiteral("Обрезано фотографий: %1.").arg(done));
}
