// Costs that must not grow with the photo set: page switch, format code change (tab icon) and
// removal of the last photo, with 10 and with 300 photo pages (small pictures, so only the
// set's own costs show). Usage: vesmark_bench_set_growth [large=300]
#include "dialogs.h"
#include "forms.h"
#include "image_view.h"
#include "photo_page.h"
#include "unit_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// The vector is taken by value, so sorting leaves the caller's samples alone. An even count gives
// the upper middle value, e.g. 20 samples give the 11th smallest, and an empty vector gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Costs {
    double add = 0, change = 0, code = 0, remove = 0;
};

// Builds fresh forms with n pages and destroys them at the end, so both runs in main start from
// the same state.
Costs measure(int n)
{
    create_forms();
    form_main->resize(1600, 1000);
    form_main->show();
    QCoreApplication::processEvents();
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    std::vector<double> add, change, code, remove;
    for (int i = 0; i < n; ++i) {
        QElapsedTimer t;
        t.start();
        const QString caption = QStringLiteral("IMG_%1.jpg <15.07.2016>").arg(4000 + i);
        auto* p = new PhotoPage(form_main->SPages, caption);
        form_main->SPages->addTab(p, QString());
        p->set_caption(caption);
        p->set_tag(0);
        p->view()->set_image(picture);
        form_main->set_current_page(i);
        QCoreApplication::processEvents();
        // Only the last ten adds are kept, so the sample shows the cost with nearly n pages
        // present.
        if (i >= n - 10)
            add.push_back(t.nsecsElapsed() / 1e6);
    }
    for (int k = 0; k < 20; ++k) {
        // Alternates between the last two pages, n-2 for even k and n-1 for odd k (with n = 10,
        // pages 8 and 9), so every step is a real switch.
        const int at = n - 2 - (k % 2);
        QElapsedTimer t;
        t.start();
        form_main->SPages->setCurrentIndex(at);
        // repaint paints synchronously, so painting falls inside the timing.
        form_main->SPages->currentWidget()->repaint();
        change.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        // 1 + k % 4 cycles through 1 to 4, so each step sets a code different from the one before.
        form_main->current_page()->set_tag(1 + k % 4);
        form_main->SPages->repaint();
        code.push_back(t.nsecsElapsed() / 1e6);
    }
    for (int k = 0; k < 5; ++k) {
        QElapsedTimer t;
        t.start();
        // Each of the five removals takes whichever page is last at that moment, and processEvents
        // keeps queued work inside the timing.
        form_main->delete_photo(form_main->page_count() - 1);
        QCoreApplication::processEvents();
        remove.push_back(t.nsecsElapsed() / 1e6);
    }
    destroy_forms();
    return {median(add), median(change), median(code), median(remove)};
}
} // namespace

int main(int argc, char** argv)
{
    // Without a display the run goes offscreen, while a platform the caller set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Values below 20, and non-numbers that atoi turns into 0, become 20.
    const int large = argc > 1 ? std::max(20, atoi(argv[1])) : 300;
    // Messages are swallowed, so no dialog stops a run.
    dialogs().message = [](const QString&) {};
    const Costs a = measure(10), b = measure(large);
    std::printf("%-40s %10s %10s %8s\n", "ms (median)", "10 photos", qPrintable(QString("%1 photos").arg(large)), "ratio");
    // The ratio is the large-set median over the small-set one, and 0 when the small median is 0.
    auto row = [](const char* what, double x, double y) { std::printf("%-40s %10.2f %10.2f %8.2f\n", what, x, y, x > 0 ? y / x : 0); };
    row("add a photo page (last ones)", a.add, b.add);
    row("switch page + paint", a.change, b.change);
    row("format code and tab icon + paint", a.code, b.code);
    row("remove the last photo", a.remove, b.remove);
    return 0;
}
