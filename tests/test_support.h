#pragma once
// Helpers shared by the window tests: photo pages made without the intake, scripted dialogs.
#include "dialogs.h"
#include "image_view.h"
#include "photo_page.h"
#include "unit_main.h"

#include <QImage>
#include <QRandomGenerator>
#include <QStringList>
#include <QTabWidget>

#include <functional>

// A photo page as the intake and a crop leave it: caption, format code, picture.
inline PhotoPage* add_photo_page(const QString& caption, int code, const QImage& image)
{
    auto* p = new PhotoPage(form_main->SPages, caption);
    form_main->SPages->addTab(p, caption);
    p->set_tag(code);
    p->view()->set_image(image);
    return p;
}

inline void remove_all_photo_pages()
{
    while (form_main->SPages->count() > 0) {
        QWidget* w = form_main->SPages->widget(0);
        form_main->SPages->removeTab(0);
        delete w;
    }
}

// Gradients under noise: every pixel differs from its neighbours, so a crop off by one shows.
inline QImage noisy_image(int w, int h, int seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator rng{quint32(seed)};
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb((x * 255 / w) ^ int(rng.bounded(30)), (y * 255 / h) ^ int(rng.bounded(30)), (seed * 30) & 255);
    }
    return img;
}

// A flat picture of one colour.
inline QImage flat_image(int w, int h, QColor color, QImage::Format format = QImage::Format_RGB32)
{
    QImage img(w, h, format);
    img.fill(color);
    return img;
}

// Replaces every operator dialog for the scope: messages are recorded, nothing blocks, and the
// defaults come back at the end. A test sets the answers it needs.
struct ScriptedDialogs {
    QStringList messages;
    QStringList save_answers;   // taken in order; empty = cancel
    QStringList save_offered;   // the name each save dialog opened with
    QStringList open_answers;   // taken in order; empty = cancel
    int modal_shows = 0;
    std::function<void(QWidget*)> on_modal; // runs inside show_modal, before the window closes
    std::function<bool(QPrinter&)> on_printer;
    QStringList questions;      // every yes/no question asked
    QList<bool> confirm_answers; // taken in order; none left = no

    ScriptedDialogs()
    {
        Dialogs& d = dialogs();
        d.message = [this](const QString& text) { messages << text; };
        d.input_query = [](const QString&, const QString&, QString&) { return false; };
        d.choose_color = [](const QColor&, QColor&) { return false; };
        d.open_image = [this](const QString&, QString& path) {
            if (open_answers.isEmpty())
                return false;
            path = open_answers.takeFirst();
            return true;
        };
        d.save_image = [this](QString& path) {
            save_offered << path;
            if (save_answers.isEmpty())
                return false;
            path = save_answers.takeFirst();
            return true;
        };
        d.choose_printer = [this](QPrinter& printer) { return on_printer ? on_printer(printer) : false; };
        d.confirm = [this](const QString& text) {
            questions << text;
            return !confirm_answers.isEmpty() && confirm_answers.takeFirst();
        };
        // The window is shown (not modally, nothing blocks), looked at, then closed the way the
        // operator closes it.
        d.show_modal = [this](QWidget* window) {
            ++modal_shows;
            if (window)
                window->show();
            if (on_modal)
                on_modal(window);
            if (window)
                window->close();
        };
    }
    ~ScriptedDialogs() { dialogs().reset_to_defaults(); }
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;
};
