#include "forms.h"

#include <QApplication>
#include <QFont>

#include "run_folder.h"
#include "unit_layout.h"
#include "unit_main.h"
#include "unit_thumb.h"

void create_forms()
{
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
