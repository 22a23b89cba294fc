#include "forms.h"
#include "program_files.h"
#include "unit_main.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QScreen>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vesmark"));
    QGuiApplication::setDesktopFileName(QStringLiteral("vesmark")); // the taskbar finds the icon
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
    // Files opened with the program (file manager, `vesmark a.jpg b.heic`) arrive as one drop
    // once the window is on the screen.
    const QStringList files = paths_from_arguments(QApplication::arguments().mid(1), QDir::currentPath());
    if (!files.isEmpty())
        QTimer::singleShot(0, form_main, [files] { form_main->WMDropFiles(files); });
    const int rc = app.exec();
    destroy_forms();
    return rc;
}
