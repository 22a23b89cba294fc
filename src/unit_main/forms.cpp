#include "forms.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QStyle>
#include <QTranslator>

#include "command_icons.h"
#include "run_folder.h"
#include "unit_layout.h"
#include "unit_main.h"
#include "unit_thumb.h"

namespace {
// Russian whatever the machine says: dates, numbers and Qt's own dialogs and buttons.
void use_russian()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    static QTranslator* qt_texts = nullptr;
    if (qt_texts)
        return;
    qt_texts = new QTranslator(qApp);
    if (qt_texts->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qt_texts);
}
} // namespace

void create_forms()
{

    use_russian();
    use_icon_theme();
    // A compact face: the side panels are 231 px wide and every caption must stay whole.
    QFont face(QStringLiteral("DejaVu Sans"));
    face.setPixelSize(11);
    QApplication::setFont(face);
    // Order matters: the main window first (it owns the taskbar button), then the sheets
    // window, then the thumbnail board.
    form_main = new Tform_main;
    form_layout = new Tform_layout(form_main);
    form_thumb = new Tform_thumb(form_main);
}

void destroy_forms()
{
    delete form_main; // owns the other two
    form_main = nullptr;
    form_layout = nullptr;
    form_thumb = nullptr;
    // The private copies of this run's photos go with the program.
    run_folder::remove();
}

QRect restored_geometry(const QRect& available, QSize size)
{
    return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size.boundedTo(available.size()), available);
}

void show_main_window()
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        form_main->setGeometry(restored_geometry(screen->availableGeometry()));
    form_main->showMaximized();
}
