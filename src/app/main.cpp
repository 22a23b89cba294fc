#include "forms.h"
#include "unit_main.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vesmark"));
    create_forms();
    form_main->showMaximized();
    const int rc = app.exec();
    destroy_forms();
    return rc;
}
