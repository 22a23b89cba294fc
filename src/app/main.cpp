#include "forms.h"
#include "unit_main.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vesmark"));
    create_forms(); // also the Russian locale and Qt's Russian texts
    show_main_window();
    const int rc = app.exec();
    destroy_forms();
    return rc;
}
