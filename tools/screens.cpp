// Takes screenshots of the three windows with a few photos loaded, for looking at them.
// Usage: vesmark_screens <output folder>   (runs offscreen unless QT_QPA_PLATFORM is set)
#include "controls.h"
#include "dialogs.h"
#include "forms.h"
#include "image_file.h"
#include "image_view.h"
#include "photo_page.h"
#include "unit_layout.h"
#include "unit_main.h"
#include "unit_thumb.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QRadialGradient>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdio>

namespace {
// Fills a vertical gradient, with the sky lightened at the top and a hard horizon at 60% (stops
// 0.6 and 0.61), the ground darkening towards the bottom, then a sun disc whose radius is one
// eighth of the short side, centred three quarters across and a quarter down.
QImage picture(QSize size, QColor sky, QColor ground)
{
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, sky.lighter(140));
    g.setColorAt(0.6, sky);
    g.setColorAt(0.61, ground);
    g.setColorAt(1, ground.darker(150));
    p.fillRect(img.rect(), g);
    p.setBrush(QColor(255, 230, 120));
    p.setPen(Qt::NoPen);
    const int r = qMin(size.width(), size.height()) / 8;
    p.drawEllipse(QPoint(size.width() * 3 / 4, size.height() / 4), r, r);
    return img;
}

// On success the path goes to stdout, so the run lists every file it wrote; a failure is only
// reported on stderr and does not change the exit code, which is always 0.
void save(const QPixmap& pm, const QString& path)
{
    if (!pm.save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}
} // namespace

int main(int argc, char** argv)
{
    // This must happen before QApplication is constructed, because the platform plugin is chosen
    // then; a platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); // dates as the counter sees them
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");
    QDir().mkpath(out);

    QTemporaryDir dir;
    const QList<std::pair<QSize, QColor>> photos{{{3000, 2000}, QColor(70, 130, 200)},
                                                 {{2000, 3000}, QColor(200, 120, 60)},
                                                 {{3200, 2400}, QColor(90, 170, 120)},
                                                 {{2400, 3200}, QColor(150, 90, 180)},
                                                 {{3000, 2000}, QColor(60, 160, 170)},
                                                 {{12000, 600}, QColor(200, 170, 60)}}; // 20:1, letterboxed
    QStringList files;
    // Each photo gets EXIF dates whose day is 10 + i, so no two photos share a date.
    for (int i = 0; i < photos.size(); ++i) {
        ImageMeta meta;
        meta.has_exif = true;
        meta.exif_datetime_original = meta.exif_datetime = QStringLiteral("2016:07:%1 10:20:30").arg(10 + i);
        const QString file = dir.filePath(QStringLiteral("IMG_%1.jpg").arg(4711 + i));
        image_file::save(file, picture(photos[i].first, photos[i].second, QColor(60, 110, 40)), meta);
        files << file;
    }

    dialogs().message = [](const QString& text) { std::printf("message: %s\n", qPrintable(text)); };
    create_forms();
    form_main->setGeometry(0, 0, 1600, 1000);
    form_main->show();
    form_main->WMDropFiles(files);

    // Crop the first three: format 1, format 2 vertical, format 3.
    const int formats[] = {1, 2, 3};
    QToolButton* buttons[] = {form_main->maket_1_check, form_main->maket_2_check, form_main->maket_3_check};
    // Per page, the format button is clicked first, then the orientation (index 1 only for the
    // second page), then the selection in source pixels, and only then the crop.
    for (int i = 0; i < 3; ++i) {
        form_main->SPages->setCurrentIndex(i);
        buttons[formats[i] - 1]->click();
        form_main->h_or_v->setItemIndex(i == 1 ? 1 : 0);
        form_main->current_view()->select(QRect(200, 200, 1600, 1600));
        form_main->do_crop();
    }
    // Two copies of the first photo, three of the third.
    form_main->SPages->setCurrentIndex(0);
    form_main->change_copies(1);
    form_main->SPages->setCurrentIndex(2);
    form_main->change_copies(2);
    form_main->if_comment->setChecked(true);
    form_main->maket_1_check->click();
    form_main->SPages->setCurrentIndex(3);
    form_main->h_or_v->setItemIndex(1);
    form_main->current_view()->select(QRect(300, 500, 1500, 2000));
    // Pending layout and paint events are handled here so the grab shows the state just set, since
    // app.exec() never runs.
    QCoreApplication::processEvents();
    save(form_main->grab(), out + "/main.png");

    form_thumb->setGeometry(0, 0, 900, 600);
    form_thumb->show();
    // The third thumbnail is moved and a right-button press at (5, 5) is simulated on it, so the
    // thumbnail window is grabbed in that state.
    form_thumb->thumbs().at(2)->move(420, 60);
    form_thumb->AllImageMouseDown(form_thumb->thumbs().at(2), Qt::RightButton, {5, 5});
    QCoreApplication::processEvents();
    save(form_thumb->grab(), out + "/thumbs.png");
    form_thumb->hide();

    // Installed before the click below, so a window opened through show_modal is shown at a fixed
    // size, grabbed to sheets.png and closed instead of blocking the run.
    dialogs().show_modal = [&](QWidget* w) {
        w->setGeometry(0, 0, 1200, 900);
        w->show();
        QCoreApplication::processEvents();
        save(w->grab(), out + "/sheets.png");
        // When no sheet view is current, sheet1.png is simply not written.
        if (ImageView* v = form_layout->current_sheet_view())
            save(QPixmap::fromImage(v->image().scaledToWidth(620, Qt::SmoothTransformation)), out + "/sheet1.png");
        w->close();
    };
    form_main->SpeedButton5Click();
    // Forms are torn down directly after the last grab; the event loop is never entered.
    destroy_forms();
    return 0;
}
