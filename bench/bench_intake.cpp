// Intake speed and memory: drops large JPEGs one by one and compares with a plain decode;
// then times tab switches between them (page change handling and the first paint).
// Usage: vesmark_bench_intake [count=4] [width=6000] [height=4000]
#include "bench_support.h"
#include "dialogs.h"
#include "forms.h"
#include "image_view.h"
#include "memory_probe.h"
#include "photo_page.h"
#include "unit_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdio>

namespace {

double ms(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e6;
}
} // namespace

int main(int argc, char** argv)
{
    // Without a platform chosen by the caller, Qt uses offscreen so the bench runs without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // atoi yields 0 for text that is not a number, so a count of 0 makes no photos and the drop
    // loop does nothing.
    const int count = argc > 1 ? atoi(argv[1]) : 4;
    const int w = argc > 2 ? atoi(argv[2]) : 6000;
    const int h = argc > 3 ? atoi(argv[3]) : 4000;

    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString path = dir.filePath(QStringLiteral("photo%1.jpg").arg(i + 1));
        if (!write_synthetic_jpeg(path, w, h, i))
            return 1;
        files << path;
    }
    // For the defaults 6000 x 4000 this prints 24.0 MP.
    std::printf("%d photos of %dx%d (%.1f MP)\n", count, w, h, w * h / 1e6);

    // Messages go to stdout instead of a dialog, so no box can stop the run.
    dialogs().message = [](const QString& text) { std::printf("message: %s\n", qPrintable(text)); };
    create_forms();
    form_main->resize(1600, 1000);
    form_main->show();
    // Lets the window finish showing before any timing starts.
    QCoreApplication::processEvents();

    std::printf("%-12s %10s %10s %8s %12s %12s\n", "photo", "decode ms", "intake ms", "ratio", "added MB",
                "bytes/pixel");
    for (const QString& file : files) {
        QElapsedTimer t;
        t.start();
        QImage plain = QImageReader(file).read();
        const double decode = ms(t);
        // Releases the plain decode before the memory reading, so its pixels are not counted in
        // the intake's added memory.
        plain = QImage();

        const quint64 before = process_memory_bytes();
        t.restart();
        form_main->WMDropFiles({file});
        const double intake = ms(t);
        const quint64 after = process_memory_bytes();
        // Difference of two readings of process memory; it can come out negative if memory was
        // returned in between.
        const double added = (double(after) - double(before)) / 1024 / 1024;
        std::printf("%-12s %10.1f %10.1f %8.2f %12.1f %12.2f\n", qPrintable(QFileInfo(file).fileName()), decode,
                    intake, intake / decode, added, (double(after) - double(before)) / (double(w) * h));
    }

    // Tab switches as the operator makes them: page change handling plus the first paint.
    std::printf("\ntab switch (page change + paint), ms:");
    double worst = 0, total = 0;
    int switches = 0;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < form_main->page_count(); ++i) {
            // Steps to the next page and wraps at the end, so each round visits every page once.
            const int target = (form_main->current_index() + 1) % form_main->page_count();
            QElapsedTimer t;
            t.start();
            form_main->SPages->setCurrentIndex(target);
            // repaint paints at once rather than queueing it, so the timing includes the first
            // paint.
            form_main->SPages->currentWidget()->repaint();
            const double m = ms(t);
            std::printf(" %.1f", m);
            worst = qMax(worst, m);
            total += m;
            ++switches;
        }
    }
    // qMax keeps the mean from dividing by zero when there are no pages.
    std::printf("\nmean %.1f ms, worst %.1f ms\n", total / qMax(1, switches), worst);
    destroy_forms();
    return 0;
}
