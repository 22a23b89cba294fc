#include "forms.h"
#include "unit_main.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vesmark"));
    create_forms();
    // Without a window manager "maximised" means nothing; take the whole screen then too.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        form_main->setGeometry(screen->availableGeometry());
    form_main->showMaximized();
    const int rc = app.exec();
    destroy_forms();
    return rc;
}
