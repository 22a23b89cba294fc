/*
 * Default implementations behind the Dialogs hooks: each opens a Qt dialog parented to the active
 * window and turns its result into the hook's contract of a bool plus out parameters.
 * reset_to_defaults installs every one of them, and dialogs() builds the single shared instance
 * with them on its first call, so a member a test replaces stays replaced for all callers. File
 * dialogs pass through speak_russian before they run. A modal window that is not a QDialog is held
 * in a local event loop that HideWatcher or the window's destruction ends.
 */
#include "dialogs.h"

#include "file_dialog_texts.h"
#include "file_filters.h"

#include <QApplication>
#include <QColorDialog>
#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

namespace {

QWidget* dialog_parent()
{
    // The window with focus parents each dialog so it stays above that window; this is null when
    // no application window is active.
    return QApplication::activeWindow();
}

// Ends a local event loop when the watched window is hidden or closed.
class HideWatcher : public QObject {
public:
    // As a child of window the watcher is deleted together with the window, and it watches only
    // that window's events.
    HideWatcher(QWidget* window, QEventLoop* loop) : QObject(window), loop_(loop) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only a Hide of the watched window ends the loop; returning false lets every event
        // through unchanged.
        if (event->type() == QEvent::Hide && watched == parent())
            loop_->quit();
        return false;
    }

private:
    // Not owned: the loop lives on default_show_modal's stack, and the watcher is gone before that
    // function returns, either deleted there or destroyed with its window.
    QEventLoop* loop_;
};

void default_message(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    dialog_parent());
    box.exec();
}

bool default_input_query(const QString& title, const QString& prompt, QString& text)
{
    bool ok = false;
    // text carries the initial value in; on cancel it keeps that value.
    const QString answer = QInputDialog::getText(dialog_parent(), title, prompt, QLineEdit::Normal, text, &ok);
    if (ok)
        text = answer;
    return ok;
}

bool default_choose_color(const QColor& initial, QColor& color)
{
    const QColor chosen = QColorDialog::getColor(initial, dialog_parent());
    // QColorDialog signals cancel with an invalid colour, so color is left untouched in that case.
    if (!chosen.isValid())
        return false;
    color = chosen;
    return true;
}

// Starts on path, runs the dialog; path becomes the one file chosen.
bool run_file_dialog(QFileDialog& dialog, QString& path)
{
    // Runs before selectFile and exec, so the starting file is selected in Qt's own dialog with
    // the proxy already installed.
    speak_russian(dialog);
    if (!path.isEmpty())
        dialog.selectFile(path);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    // An accepted dialog without a name counts as cancel; only the first selected file is used.
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return false;
    path = chosen.first();
    return true;
}

bool default_open_image(const QString& title, QString& path)
{
    QFileDialog dialog(dialog_parent(), title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QStringList filters = qt_name_filters(open_filters());
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.first());
    return run_file_dialog(dialog, path);
}

bool default_open_images(const QString& title, const QString& folder, QStringList& paths)
{
    // Starts in folder and does not use run_file_dialog, because several files come back at once.
    QFileDialog dialog(dialog_parent(), title, folder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    const QStringList filters = qt_name_filters(open_filters());
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.first());
    speak_russian(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    paths = dialog.selectedFiles();
    // paths is overwritten whenever the dialog was accepted; an empty selection still returns
    // false.
    return !paths.isEmpty();
}

bool default_save_image(QString& path)
{
    QFileDialog dialog(dialog_parent());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // An existing file of the chosen name is replaced without a question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = qt_name_filters(save_filters());
    dialog.setNameFilters(filters);
    // Preselects the filter that save_filter_index_for picks for the current path.
    dialog.selectNameFilter(filters.at(save_filter_index_for(path)));
    QString chosen = path;
    if (!run_file_dialog(dialog, chosen))
        return false;
    const int index = int(filters.indexOf(dialog.selectedNameFilter()));
    // The filter the operator ended on decides which extension is added; a filter text not found
    // in the list gives -1, which falls back to the first.
    path = with_default_extension(chosen, index < 0 ? 0 : index);
    return true;
}

bool default_choose_printer(QPrinter& printer)
{
    // The sheets there are come as the printer's from..to; the operator picks all, the current
    // one or a range of them.
    const int last = printer.toPage();
    QPrintDialog dialog(&printer, dialog_parent());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, last > 1);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, last > 1);
    if (last > 0)
        dialog.setMinMax(1, last);
    return dialog.exec() == QDialog::Accepted;
}

void default_show_modal(QWidget* window)
{
    if (!window)
        return;
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        dialog->setWindowState(dialog->windowState() | Qt::WindowMaximized);
        dialog->exec();
        return;
    }
    // The guard detects the window being destroyed during the loop.
    QPointer<QWidget> guard(window);
    window->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    auto* watcher = new HideWatcher(window, &loop);
    // Destruction of the window ends the loop as well.
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->showMaximized();
    // A window that is not visible after showing would never send the Hide that ends the loop, so
    // no loop is entered.
    if (window->isVisible())
        loop.exec(QEventLoop::DialogExec);
    // Once the window is gone its child watcher is already gone with it, so it is deleted only
    // while the window lives.
    if (guard)
        delete watcher;
}

bool default_confirm(const QString& text)
{
    QMessageBox box(QMessageBox::Question, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No, dialog_parent());
    // Yes is the default button, so Enter confirms.
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

// Lets code that replaced members go back to the real Qt dialogs.
void Dialogs::reset_to_defaults()
{
    message = default_message;
    input_query = default_input_query;
    choose_color = default_choose_color;
    open_image = default_open_image;
    open_images = default_open_images;
    save_image = default_save_image;
    choose_printer = default_choose_printer;
    show_modal = default_show_modal;
    confirm = default_confirm;
}

Dialogs& dialogs()
{
    // Built on the first call only; every later call returns this same object.
    static Dialogs instance = [] {
        Dialogs d;
        d.reset_to_defaults();
        return d;
    }();
    return instance;
}
