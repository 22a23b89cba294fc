#include "forms.h"
#include "unit_main.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QScreen>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vesmark"));
    // Qt's own dialogs and buttons in Russian, like the rest of the interface.
    QTranslator qt_texts;
    if (qt_texts.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qt_texts);
    create_forms();
    // Without a window manager "maximised" means nothing; take the whole screen then too.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        form_main->setGeometry(screen->availableGeometry());
    form_main->showMaximized();
    const int rc = app.exec();
    destroy_forms();
    return rc;
}
