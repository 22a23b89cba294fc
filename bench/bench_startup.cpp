// Start-up to the main window on the screen, against a Qt hello window (hello_window.cpp). Both
// end the process at the first paint of their window, so farm-bench times the whole start:
//   farm-bench -n 10 --vs build/vesmark_hello_window -- build/vesmark_bench_startup
// What main() does: the forms, the window shown maximised, the unfinished-order check.
// With the argument "parts" it also prints where the time after main() went.
// Run under an X server (DISPLAY set, e.g. Xvfb) to include mapping the window; offscreen works
// too.
#include "forms.h"
#include "run_folder.h"
#include "unit_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {
// Ends the process once the watched window has painted for the first time: tearing the windows
// down is not part of the start.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* window, std::function<void()> then) : then_(std::move(then))
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, qApp, [this] {
                then_();
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> then_;
    bool seen_ = false;
};

double ms(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e6;
}
} // namespace

int main(int argc, char** argv)
{
    const bool parts = argc > 1 && std::strcmp(argv[1], "parts") == 0;
    QElapsedTimer t;
    t.start();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vesmark"));
    QGuiApplication::setDesktopFileName(QStringLiteral("vesmark"));
    const double a = ms(t);
    create_forms();
    const double b = ms(t);
    double c = 0;
    FirstPaint watch(form_main, [&] {
        const double d = ms(t);
        if (parts)
            std::printf("QApplication %.1f ms, create_forms %.1f ms, show %.1f ms, to the first paint %.1f ms; "
                        "total %.1f ms after main()\n",
                        a, b - a, c - b, d - c, d);
        run_folder::remove();
    });
    show_main_window();
    c = ms(t);
    // As main() does: an order left by a crashed run is offered once the window is up.
    QTimer::singleShot(0, form_main, [] { form_main->offer_unfinished_order(); });
    return app.exec();
}
