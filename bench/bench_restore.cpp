// Restoring an order left by a crash: parse, check of the copies, pages and thumbnails, tidying.
// Usage: vesmark_bench_restore [count=1000]   prints the time of offer + restore for count photos
// (small copies, so that the cost per entry, not the decoding, is what grows).
#include "bench_support.h"
#include "dialogs.h"
#include "forms.h"
#include "order_journal.h"
#include "run_folder.h"
#include "unit_main.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    QTemporaryDir root;
    run_folder::set_base(root.filePath("runs"));
    const QString folder = root.filePath("runs/20260101-000000-000-1");
    QDir().mkpath(folder);
    QImage photo(64, 48, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    const QString first = folder + "/photo-00001.jpg";
    photo.save(first, "JPEG", 80);
    OrderJournal journal;
    for (int i = 1; i <= count; ++i) {
        const QString name = QStringLiteral("photo-%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
        if (i > 1)
            QFile::copy(first, folder + "/" + name);
        journal.photos.append(JournalPhoto{name, QStringLiteral("IMG_%1.jpg <__.__.____>").arg(i), i % 5, {}});
    }
    journal.current = 0;
    order_journal::write(folder, journal);

    dialogs().confirm = [](const QString&) { return true; };
    dialogs().message = [](const QString& text) { std::printf("message: %s\n", qPrintable(text)); };
    create_forms();
    form_main->show(); // as in the program: a visible window lays its tabs out
    QElapsedTimer clock;
    clock.start();
    form_main->offer_unfinished_order();
    const qint64 ms = clock.elapsed();
    std::printf("%d photos restored of %d: %lld ms, %.2f ms a photo, peak %.0f MB\n", form_main->page_count(), count, ms,
                double(ms) / count, peak_megabytes());
    destroy_forms();
    return 0;
}
