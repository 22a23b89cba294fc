#pragma once
// Every modal question to the operator goes through this one object, so tests can script the
// answers. The defaults open the real Qt dialogs.
#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>

class QPrinter;
class QWidget;

struct Dialogs {
    std::function<void(const QString& text)> message;
    // Returns false when cancelled; text holds the initial value in and the answer out.
    std::function<bool(const QString& title, const QString& prompt, QString& text)> input_query;
    std::function<bool(const QColor& initial, QColor& color)> choose_color;
    // path: the last name in, the chosen file out.
    std::function<bool(const QString& title, QString& path)> open_image;
    // Several photo files at once, starting in folder; paths: the chosen files out.
    std::function<bool(const QString& title, const QString& folder, QStringList& paths)> open_images;
    std::function<bool(QString& path)> save_image;
    std::function<bool(QPrinter& printer)> choose_printer;
    // Shows a window modally and returns when it has been closed.
    std::function<void(QWidget* window)> show_modal;
    // A yes/no question; true for yes.
    std::function<bool(const QString& text)> confirm;

    void reset_to_defaults();
};

Dialogs& dialogs();
