// A long order on the real desktop: writes <count> small made-up camera photos, shows the main
// window as the program does, drops them, crops a few (one too coarse for its format) and
// leaves a selection drawn. With "board" the thumbnail window is shown laid out in a grid.
// "hint" stops right after the drop; "dialog" opens the save dialog over the window.
// "faces-portrait" and "faces-landscape" drop camera-size photos with a face near the top (from
// Debian's OpenCV sample picture) with the automatic frame and orientation ticked.
// Usage: vesmark_desk <count> [board|empty|hint|dialog|faces-portrait|faces-landscape]
// (screenshots are taken from outside)
#include "controls.h"
#include "dialogs.h"
#include "forms.h"
#include "image_view.h"
#include "unit_main.h"
#include "unit_thumb.h"

#include <QApplication>
#include <QCheckBox>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

namespace {
QImage photo(int i, QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    const QColor sky = QColor::fromHsv((i * 37) % 360, 120, 220);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, sky.lighter(130));
    g.setColorAt(0.6, sky);
    g.setColorAt(0.61, QColor(60, 110, 40));
    g.setColorAt(1, QColor(30, 60, 20));
    p.fillRect(img.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(size.height() / 4);
    p.setFont(f);
    p.drawText(img.rect(), Qt::AlignCenter, QString::number(i + 1));
    return img;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 300;
    const QString mode = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < count; ++i) {
        // Phone-like long names, a few portraits.
        const QSize size = i % 7 == 3 ? QSize(900, 1200) : QSize(1200, 900);
        const QString name = i % 5 == 0 ? QStringLiteral("IMG_20190302_1845%1_HDR_portrait_mode_фото_с_дачи.jpg").arg(i, 3, 10, QLatin1Char('0'))
                                        : QStringLiteral("DSC_%1.jpg").arg(4000 + i);
        const QString path = dir.filePath(name);
        photo(i, size).save(path, "JPEG", 85);
        files << path;
    }
    if (mode.startsWith(QLatin1String("faces"))) {
        // The sample's head, scaled so the face is about a tenth of the photo's short side.
        QImage sample(QStringLiteral("/usr/share/doc/opencv-doc/examples/data/messi5.jpg"));
        const QImage head = sample.copy(QRect(170, 40, 180, 170)).scaledToWidth(900, Qt::SmoothTransformation);
        files.clear();
        for (int i = 0; i < 2; ++i) {
            const bool portrait = mode.endsWith(QLatin1String("portrait"));
            QImage img = photo(i, portrait ? QSize(3000, 4000) : QSize(4000, 3000));
            QPainter(&img).drawImage(QPoint(i == 0 ? 200 : img.width() - head.width() - 300, 60), head);
            const QString path = dir.filePath(QStringLiteral("face%1.jpg").arg(i + 1));
            img.save(path, "JPEG", 90);
            files << path;
        }
    }
    dialogs().message = [](const QString& text) { qWarning("message: %s", qPrintable(text)); };
    create_forms();
    if (mode.startsWith(QLatin1String("faces"))) {
        form_main->auto_frame->setChecked(true);
        form_main->auto_orientation->setChecked(true);
        form_main->maket_2_check->setChecked(true);
    }
    show_main_window();
    QTimer::singleShot(500, [&] {
        if (mode == QLatin1String("empty")) {
            form_thumb->showMaximized();
            return;
        }
        form_main->WMDropFiles(files);
        if (mode == QLatin1String("hint") || mode.startsWith(QLatin1String("faces")))
            return;
        if (mode == QLatin1String("dialog")) {
            QString path = dir.filePath(QStringLiteral("заказ.jpg"));
            dialogs().save_image(path);
            return;
        }
        // A few crops: formats 1 and 3 at good resolution, one too coarse for 287x200.
        QToolButton* buttons[] = {form_main->maket_1_check, form_main->maket_2_check, form_main->maket_3_check,
                                  form_main->maket_4_check};
        const int codes[] = {1, 3, 4, 1, 2};
        for (int i = 0; i < 5 && i < form_main->page_count(); ++i) {
            form_main->SPages->setCurrentIndex(i * 3);
            buttons[codes[i] - 1]->click();
            form_main->current_view()->select(QRect(0, 0, 1200, 900));
            form_main->do_crop();
        }
        form_main->SPages->setCurrentIndex(qMin(41, form_main->page_count() - 1));
        form_main->maket_4_check->click();
        form_main->current_view()->select(QRect(100, 80, 1000, 700)); // 88 dpi at 287x200: warned
        if (mode == QLatin1String("board")) {
            form_thumb->showMaximized();
            QTimer::singleShot(700, [] { form_thumb->arrange_in_grid(); });
        }
    });
    return app.exec();
}
