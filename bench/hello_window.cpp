// The yardstick for start-up: a Qt hello window linked against Qt Widgets only, maximised, ending
// at its first paint like `vesmark_bench_startup app`:
//   farm-bench -n 10 --vs build/vesmark_hello_window -- build/vesmark_bench_startup app
#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstdlib>

namespace {
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, qApp, [] { std::_Exit(0); });
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel hello(QStringLiteral("Привет"));
    FirstPaint watch;
    hello.installEventFilter(&watch);
    hello.showMaximized();
    return app.exec();
}
