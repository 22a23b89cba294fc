// One whole order, as the operator works it: drop, crop, comment, rotate, renumber, compose,
// save every sheet, export the prints; then the files written are read back.
#include "controls.h"
#include "forms.h"
#include "image_file.h"
#include "test_support.h"
#include "unit_layout.h"
#include "unit_thumb.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLocale>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {
QString write_photo(const QString& path, QSize size, QColor color, const QString& date)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(color);
    ImageMeta meta;
    meta.has_exif = !date.isEmpty();
    meta.exif_datetime = meta.exif_datetime_original = date;
    if (!image_file::save(path, img, meta))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// True when a pixel close to yellow lies in the rectangle (a stamp glyph).
bool has_yellow(const QImage& img, const QRect& area)
{
    const QRect r = area.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 200 && c.blue() < 90)
                return true;
        }
    return false;
}
} // namespace

class TestOrderRoad : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void init() { create_forms(); }
    void cleanup() { destroy_forms(); }

    void one_order_from_drop_to_files()
    {
        QTemporaryDir in, out;
        ScriptedDialogs script;
        form_main->memory_probe = [] { return quint64(200) << 20; };
        form_main->show();

        // 1. Four photos dropped.
        const QStringList files{
            write_photo(in.filePath("anna.jpg"), {3000, 2000}, QColor(30, 60, 160), "2016:07:15 10:20:30"),
            write_photo(in.filePath("boris.jpg"), {2000, 3000}, QColor(40, 120, 60), "2017:01:02 03:04:05"),
            write_photo(in.filePath("vera.jpg"), {3200, 2400}, QColor(120, 40, 40), ""),
            write_photo(in.filePath("gleb.jpg"), {2400, 3200}, QColor(60, 60, 60), "2018:03:04 05:06:07")};
        form_main->WMDropFiles(files);
        QCOMPARE(form_main->page_count(), 4);
        QCOMPARE(form_main->page(0)->caption(), QStringLiteral("anna.jpg <15.07.2016>"));

        // 2. Each cropped: format 1 horizontal, format 2 vertical, format 3 horizontal, format 4 vertical.
        form_main->if_comment->setChecked(true);
        form_main->next_photo->setChecked(true);
        form_main->SPages->setCurrentIndex(0);
        QToolButton* buttons[] = {form_main->maket_1_check, form_main->maket_2_check, form_main->maket_3_check,
                                  form_main->maket_4_check};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(form_main->current_index(), i);
            buttons[i]->click();
            form_main->h_or_v->setItemIndex(i % 2); // odd photos get the vertical frame
            form_main->current_view()->select(QRect(100, 100, 1500, 1500));
            form_main->FormKeyDown(Qt::Key_Return);
        }
        QCOMPARE(form_main->page_codes(), (QList<int>{1, 2, 3, 4}));
        QCOMPARE(form_main->status_text(), QStringLiteral("Все фотографии обработаны"));

        // Comment on the third, and a quarter turn of the second.
        form_main->set_current_page(2);
        dialogs().input_query = [](const QString&, const QString&, QString& text) {
            text = QStringLiteral("Дача <лето>");
            return true;
        };
        form_main->FormKeyDown(Qt::Key_Insert);
        QCOMPARE(form_main->page(2)->caption(), QStringLiteral("vera.jpg <Дача _лето_>"));
        form_main->set_current_page(1);
        const QSize before_turn = form_main->current_view()->image().size();
        form_main->FormKeyDown(Qt::Key_F6);
        QCOMPARE(form_main->current_view()->image().size(), before_turn.transposed());
        QCOMPARE(form_main->page(1)->tag(), 2);

        // Renumbering from the board: the fourth photo becomes the first.
        Thumbnail* fourth = form_thumb->thumb_for(3);
        QVERIFY(fourth);
        form_thumb->pmenuPopup(fourth);
        const auto entries = form_thumb->N3->actions();
        QCOMPARE(entries.size(), 4);
        form_thumb->flip_number(entries[0]);
        QCOMPARE(form_main->page(0)->caption(), QStringLiteral("gleb.jpg <04.03.2018>"));
        QCOMPARE(form_main->page(1)->caption(), QStringLiteral("anna.jpg <15.07.2016>"));
        QCOMPARE(form_main->page_codes(), (QList<int>{4, 1, 2, 3}));

        // 3-4. Composition, then every sheet saved as JPEG from the sheets window.
        QStringList sheet_captions;
        script.save_answers << out.filePath("order.jpg");
        script.on_modal = [&](QWidget*) {
            for (int i = 0; i < form_layout->LPages->count(); ++i)
                sheet_captions << form_layout->LPages->tabText(i);
            form_layout->SpeedButton3Click();
        };
        form_main->SpeedButton5Click();
        QCOMPARE(form_main->status_text(), QStringLiteral("OK"));
        QCOMPARE(sheet_captions, (QStringList{"4x143x100", "3x150x100", "2x200x140", "1x200x287"}));
        QCOMPARE(form_layout->sheet_count(), 0); // closing discarded them
        for (int i = 1; i <= 4; ++i) {
            QImage sheet;
            ImageMeta meta;
            const QString name = out.filePath(QStringLiteral("order-%1.jpg").arg(i, 4, 10, QChar('0')));
            QVERIFY2(image_file::load(name, sheet, meta), qPrintable(name));
            QCOMPARE(sheet.size(), QSize(2480, 3508));
            QCOMPARE(qRound(meta.dpi_x), 300);
        }
        // The format-1 sheet holds anna (blue) at the first slot.
        {
            QImage sheet;
            ImageMeta meta;
            QVERIFY(image_file::load(out.filePath("order-0001.jpg"), sheet, meta));
            const QColor c = sheet.pixelColor(59 + 600, 65 + 400);
            QVERIFY2(c.blue() > 120 && c.red() < 80, qPrintable(c.name()));
        }

        // 5. Export: every print at its size, numbered by the new order.
        script.save_answers << out.filePath("prints.jpg");
        form_main->SpeedButton7Click();
        QCOMPARE(form_main->status_text(), QStringLiteral("OK"));
        struct Expected {
            QString name;
            QSize size;
            QString date;
        };
        const QList<Expected> expected{{"prints[287x200]-0001.jpg", {2360, 3388}, "2018:03:04 05:06:07"},
                                       {"prints[143x100]-0002.jpg", {1689, 1181}, "2016:07:15 10:20:30"},
                                       {"prints[150x100]-0003.jpg", {1772, 1181}, "2017:01:02 03:04:05"},
                                       {"prints[200x140]-0004.jpg", {2362, 1654}, ""}};
        for (const Expected& e : expected) {
            QImage print;
            ImageMeta meta;
            QVERIFY2(image_file::load(out.filePath(e.name), print, meta), qPrintable(e.name));
            QCOMPARE(print.size(), e.size);
            QCOMPARE(qRound(meta.dpi_x), 300);
            QCOMPARE(qRound(meta.dpi_y), 300);
            QVERIFY(meta.has_exif);
            QCOMPARE(meta.exif_datetime, e.date);
            QCOMPARE(meta.exif_datetime_original, e.date);
            // The stamp's cell: 3 mm (35 px) in from the left, its bottom 35 px above the bottom.
            const QRect cell(35, print.height() - 35 - 42, 260, 42);
            QCOMPARE(has_yellow(print, cell), true);
            QCOMPARE(has_yellow(print, QRect(print.width() / 2, 0, 200, 200)), false);
        }
        // The photo pages themselves were never stamped or scaled.
        const QImage anna = form_main->page(1)->view()->image();
        QCOMPARE(anna.size(), QSize(1500, 1049)); // 1500 x 1181 / 1689, the print's own proportions
        QCOMPARE(anna.pixelColor(45, 1000), anna.pixelColor(750, 500));
        QVERIFY(script.messages.isEmpty());
    }
};

QTEST_MAIN(TestOrderRoad)
#include "test_order_road.moc"
