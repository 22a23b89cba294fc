// A drop as the operator lives it: how long until the first photo is on screen and can be
// framed, the longest stall of the event loop (a 10 ms timer's worst gap) while the drop loads,
// and the whole intake. Prints one figure a line, for pairing runs of two builds.
// Usage: vesmark_bench_drop_flow [count=300] [width=6000] [height=4000] [distinct=12]
#include "bench_support.h"
#include "dialogs.h"
#include "forms.h"
#include "image_view.h"
#include "unit_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? atoi(argv[1]) : 300;
    const int w = argc > 2 ? atoi(argv[2]) : 6000;
    const int h = argc > 3 ? atoi(argv[3]) : 4000;
    const int distinct = argc > 4 ? atoi(argv[4]) : 12;

    QTemporaryDir dir;
    QStringList made;
    for (int i = 0; i < distinct; ++i) {
        const QString path = dir.filePath(QStringLiteral("photo%1.jpg").arg(i + 1));
        if (!write_synthetic_jpeg(path, w, h, i))
            return 1;
        made << path;
    }
    QStringList files;
    for (int i = 0; i < count; ++i)
        files << made[i % distinct];

    qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8()); // the run folder goes with the bench
    dialogs().message = [](const QString& text) { fprintf(stderr, "message: %s\n", qPrintable(text)); };
    dialogs().confirm = [](const QString&) { return true; };
    create_forms();
    form_main->memory_probe = [] { return quint64(100) << 20; };
    form_main->show();
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    double first_shown = -1;
    double last_tick = 0;
    double worst_gap = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double now = clock.nsecsElapsed() / 1e6;
        worst_gap = std::max(worst_gap, now - last_tick);
        last_tick = now;
        // Shown and croppable: a photo in view, the pages not hidden behind the loading text.
        if (first_shown < 0 && form_main->current_view() && form_main->SPages->isVisible())
            first_shown = now;
    });
    clock.start();
    tick.start();
    form_main->WMDropFiles(files);
    const double intake = clock.nsecsElapsed() / 1e6;
    if (first_shown < 0)
        first_shown = intake;
    printf("photos %d\nfirst_shown_ms %.1f\nworst_stall_ms %.1f\nintake_ms %.1f\n", form_main->page_count(),
           first_shown, worst_gap, intake);
    destroy_forms();
    return 0;
}
