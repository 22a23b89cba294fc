// PDF for the print lab: "Сохранить" writes the current sheet as one A4 page, "Сохранить все..."
// every sheet into one PDF; the picture at true size, embedded without loss. Checked with
// poppler's pdfinfo and pdfimages, independent of Qt.
#include "forms.h"
#include "image_file.h"
#include "test_support.h"
#include "unit_layout.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QToolButton>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

QString run(const QString& tool, const QStringList& args)
{
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty())
        qFatal("%s is missing (poppler-utils; scripts/install-deps installs it)", qPrintable(tool));
    QProcess p;
    p.start(exe, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct PdfInfo {
    int pages = 0;
    double width_pt = 0, height_pt = 0;
};

PdfInfo pdf_info(const QString& path)
{
    PdfInfo info;
    const QString out = run(QStringLiteral("pdfinfo"), {path});
    const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
    if (pages.hasMatch())
        info.pages = pages.captured(1).toInt();
    const auto size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(out);
    if (size.hasMatch()) {
        info.width_pt = size.captured(1).toDouble();
        info.height_pt = size.captured(2).toDouble();
    }
    return info;
}

struct PdfImage {
    int page, width, height;
    QString encoding;
    int ppi_x, ppi_y;
};

// pdfimages -list: page num type width height color comp bpc enc interp object ID x-ppi y-ppi ...
QList<PdfImage> pdf_images(const QString& path)
{
    QList<PdfImage> list;
    const QStringList lines = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}).split('\n');
    for (const QString& line : lines.mid(2)) {
        const QStringList f = line.simplified().split(' ');
        if (f.size() < 14 || f[2] != QLatin1String("image"))
            continue;
        list.append({f[0].toInt(), f[3].toInt(), f[4].toInt(), f[8], f[12].toInt(), f[13].toInt()});
    }
    return list;
}

// A sheet with a picture that shows any loss: noise in every channel.
QImage noisy_sheet(int seed, QSize size = {2480, 3508})
{
    QImage img(size, QImage::Format_RGB32);
    quint32 s = quint32(seed) * 2654435761u + 1;
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            s = s * 1664525u + 1013904223u;
            line[x] = qRgb(int(s >> 24), int((s >> 16) & 0xff), (x + y + seed) & 0xff);
        }
    }
    return img;
}

void add_sheet(const QImage& image, double dpi)
{
    ImageView* view = form_layout->add_sheet(QStringLiteral("4x143x100"), 1);
    view->set_image(image);
    view->meta().dpi_x = dpi;
    view->meta().dpi_y = dpi;
}

} // namespace

class TestPdfSheets : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString path(const QString& name) const { return dir_.filePath(name); }

private slots:
    void init() { create_forms(); }
    void cleanup() { destroy_forms(); }

    void save_all_writes_one_pdf()
    {
        ScriptedDialogs script;
        for (int i = 0; i < 3; ++i)
            add_sheet(noisy_sheet(i), 300);
        const QString name = path("order.pdf");
        script.save_answers << name;
        form_layout->SpeedButton3Click();
        QVERIFY2(script.messages.isEmpty(), qPrintable(script.messages.join('|')));
        QCOMPARE(form_layout->StatusBar1->text(), QStringLiteral("OK"));
        // one file under the chosen name, no numbered files beside it
        QCOMPARE(QDir(dir_.path()).entryList(QDir::Files), QStringList{QStringLiteral("order.pdf")});
        const PdfInfo info = pdf_info(name);
        QCOMPARE(info.pages, 3);
        // A4: 210 x 297 mm = 595.28 x 841.89 pt
        QVERIFY2(qAbs(info.width_pt - 595.28) < 0.5 && qAbs(info.height_pt - 841.89) < 0.5,
                 qPrintable(QStringLiteral("%1 x %2").arg(info.width_pt).arg(info.height_pt)));
        const QList<PdfImage> images = pdf_images(name);
        QCOMPARE(images.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(images[i].page, i + 1);
            QCOMPARE(QSize(images[i].width, images[i].height), QSize(2480, 3508));
            QCOMPARE(images[i].encoding, QStringLiteral("image")); // Flate, not "jpeg"
            QCOMPARE(images[i].ppi_x, 300);
            QCOMPARE(images[i].ppi_y, 300);
        }
    }

    // The current sheet alone, its pixels exactly as they were, centred at its own size: a
    // 150 dpi picture half the sheet's pixels fills the same A4 page.
    void save_writes_the_current_sheet()
    {
        ScriptedDialogs script;
        add_sheet(noisy_sheet(1), 300);
        const QImage second = noisy_sheet(2, {1240, 1754});
        add_sheet(second, 150);
        add_sheet(noisy_sheet(3), 300);
        form_layout->LPages->setCurrentIndex(1);
        const QString name = path("one.pdf");
        script.save_answers << name;
        form_layout->SpeedButton2Click();
        QVERIFY2(script.messages.isEmpty(), qPrintable(script.messages.join('|')));
        const PdfInfo info = pdf_info(name);
        QCOMPARE(info.pages, 1);
        QVERIFY(qAbs(info.width_pt - 595.28) < 0.5 && qAbs(info.height_pt - 841.89) < 0.5);
        const QList<PdfImage> images = pdf_images(name);
        QCOMPARE(images.size(), 1);
        QCOMPARE(images[0].ppi_x, 150);
        run(QStringLiteral("pdfimages"), {QStringLiteral("-png"), name, path("x")});
        QImage extracted(path("x-000.png"));
        QVERIFY(!extracted.isNull());
        QCOMPARE(extracted.convertToFormat(QImage::Format_RGB32), second);
    }

    void folder_not_writable()
    {
        ScriptedDialogs script;
        add_sheet(noisy_sheet(1, {400, 300}), 300);
        // /proc takes no new files, not even from root.
        script.save_answers << QStringLiteral("/proc/vesmark-order.pdf") << QStringLiteral("/proc/vesmark-all.pdf");
        form_layout->SpeedButton2Click();
        form_layout->SpeedButton3Click();
        QCOMPARE(script.messages.size(), 2);
        QVERIFY(script.messages[0].startsWith(QStringLiteral("Не удалось сохранить файл /proc/vesmark-order.pdf: ")));
        QVERIFY(script.messages[1].startsWith(QStringLiteral("Не удалось сохранить файл /proc/vesmark-all.pdf: ")));
        QVERIFY(!QFile::exists(QStringLiteral("/proc/vesmark-order.pdf")));
        QVERIFY(form_layout->StatusBar1->text() != QStringLiteral("OK"));
        QVERIFY(form_layout->SpeedButton3->isEnabled());
    }

    // A failure on a later page leaves neither a partial PDF nor the temporary file.
    void failed_page_leaves_nothing()
    {
        ScriptedDialogs script;
        add_sheet(noisy_sheet(1, {400, 300}), 300);
        ImageView* empty = form_layout->add_sheet(QStringLiteral("empty"), 0);
        Q_UNUSED(empty);
        QTemporaryDir folder;
        script.save_answers << folder.filePath("broken.pdf");
        form_layout->SpeedButton3Click();
        QCOMPARE(script.messages.size(), 1);
        QVERIFY(script.messages[0].startsWith(QStringLiteral("Не удалось сохранить файл ")));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
    }

    // A full disk (here: a 1 MB limit on file size) in the middle of the pages: the message,
    // the earlier file of that name kept as it was, no temporary file left.
    void disk_full_keeps_the_old_file()
    {
        ScriptedDialogs script;
        for (int i = 0; i < 2; ++i)
            add_sheet(noisy_sheet(i), 300);
        QTemporaryDir folder;
        const QString name = folder.filePath(QStringLiteral("order.pdf"));
        {
            QFile old(name);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("the order printed yesterday");
        }
        script.save_answers << name;
        rlimit before{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails with EFBIG
        rlimit small = before;
        small.rlim_cur = 1 << 20;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        form_layout->SpeedButton3Click();
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, old_handler);
        QCOMPARE(script.messages.size(), 1);
        QVERIFY(script.messages[0].startsWith(QStringLiteral("Не удалось сохранить файл ") + name));
        QFile old(name);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("the order printed yesterday"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("order.pdf")});
        QVERIFY(form_layout->StatusBar1->text() != QStringLiteral("OK"));
    }

    // "Сохранить фотографии" with a PDF name: one PDF per print, its page the print's size.
    void export_prints_as_pdf()
    {
        ScriptedDialogs script;
        add_photo_page(QStringLiteral("v.jpg <>"), 2, flat_image(400, 600, Qt::darkCyan));
        add_photo_page(QStringLiteral("h.jpg <>"), 4, flat_image(700, 488, Qt::darkRed));
        QTemporaryDir folder;
        script.save_answers << folder.filePath(QStringLiteral("prints.pdf"));
        form_main->SpeedButton7Click();
        QVERIFY2(script.messages.isEmpty(), qPrintable(script.messages.join('|')));
        QStringList files = QDir(folder.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
        QCOMPARE(files.size(), 2);
        // 150 x 100 mm upright and 287 x 200 mm lying, at 300 dpi: 1181 x 1772 and 3388 x 2360 px
        const QSizeF expected[] = {{1181 * 72.0 / 300, 1772 * 72.0 / 300}, {3388 * 72.0 / 300, 2360 * 72.0 / 300}};
        for (int i = 0; i < 2; ++i) {
            const QString file = folder.filePath(files[i]);
            QVERIFY2(files[i].endsWith(QStringLiteral("-000%1.pdf").arg(i + 1)), qPrintable(files[i]));
            const PdfInfo info = pdf_info(file);
            QCOMPARE(info.pages, 1);
            QVERIFY2(qAbs(info.width_pt - expected[i].width()) < 0.5 && qAbs(info.height_pt - expected[i].height()) < 0.5,
                     qPrintable(QStringLiteral("%1: %2 x %3").arg(files[i]).arg(info.width_pt).arg(info.height_pt)));
        }
    }

    // The export of single prints shares the dialog: a PDF name gives each print a page of its
    // own print size.
    void single_print_page_size()
    {
        const QImage print = noisy_sheet(4, {1772, 1181}); // 150 x 100 mm at 300 dpi
        ImageMeta meta;
        meta.dpi_x = meta.dpi_y = 300;
        QString error;
        QVERIFY2(image_file::save(path("print.pdf"), print, meta, &error), qPrintable(error));
        const PdfInfo info = pdf_info(path("print.pdf"));
        QCOMPARE(info.pages, 1);
        // 1772 / 300 in = 425.28 pt, 1181 / 300 in = 283.44 pt
        QVERIFY2(qAbs(info.width_pt - 425.28) < 0.5 && qAbs(info.height_pt - 283.44) < 0.5,
                 qPrintable(QStringLiteral("%1 x %2").arg(info.width_pt).arg(info.height_pt)));
        QCOMPARE(pdf_images(path("print.pdf")).value(0).encoding, QStringLiteral("image"));
    }
};

QTEST_MAIN(TestPdfSheets)
#include "test_pdf_sheets.moc"
