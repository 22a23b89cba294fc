#include "forms.h"
#include "instance_link.h"
#include "kept_settings.h"
#include "program_files.h"
#include "unit_main.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vesmark"));
    QGuiApplication::setDesktopFileName(QStringLiteral("vesmark")); // the taskbar finds the icon
    // Files opened with the program (file manager, `vesmark a.jpg b.heic`) arrive as one drop
    // once the window is on the screen; an order left by a run that crashed is offered first.
    // With a program already running they go to its order instead.
    const QStringList files = paths_from_arguments(QApplication::arguments().mid(1), QDir::currentPath());
    if (!files.isEmpty() && hand_to_running(instance_name(), files))
        return 0;
    create_forms(); // also the Russian locale and Qt's Russian texts
    // Before an unfinished order is offered: the settings it brings back win.
    form_main->keep_settings(kept_settings::user_file());
    show_main_window();
    InstanceServer link;
    link.listen(instance_name());
    QObject::connect(&link, &InstanceServer::files_received, form_main, &Tform_main::files_handed_over);
    QTimer::singleShot(0, form_main, [files] {
        form_main->offer_unfinished_order(false);
        if (!files.isEmpty())
            form_main->start_drop(files);
    });
    const int rc = app.exec();
    destroy_forms();
    return rc;
}
