// Actions per order: the clicks and keys an operator needs for a whole order, counted in a
// scripted run through the real windows. The photos are dropped, the automatic frame and the
// move to the next photo are ticked, each photo is cropped with Enter, the order is composed and
// all its sheets printed in one job (to a PDF file, through the print dialog's seam).
// Prints one figure a line. The count does not depend on the photos' size: small ones do.
// Usage: vesmark_bench_actions [count=235]
#include "bench_support.h"
#include "dialogs.h"
#include "forms.h"
#include "photo_page.h"
#include "unit_layout.h"
#include "unit_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QPrinter>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdio>

namespace {

int actions = 0;      // everything the operator did
int photo_keys = 0;   // of them, the one key per photo

void click(QAbstractButton* button)
{
    ++actions;
    button->click();
}

// A key as the keyboard sends it: to the focused control, or the window without one.
void key(QWidget* window, int code)
{
    ++actions;
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != window)
        target = window;
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

int unprocessed()
{
    int n = 0;
    for (int i = 0; i < form_main->page_count(); ++i)
        n += form_main->page(i)->tag() == 0;
    return n;
}

int pdf_pages(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return int(QString::fromLatin1(f.readAll()).count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b(?!s)"))));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? atoi(argv[1]) : 235;

    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString path = dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0')));
        if (!write_synthetic_jpeg(path, 600, 400, i))
            return 1;
        files << path;
    }
    qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8()); // the run folder goes with the bench
    const QString pdf = dir.filePath("order.pdf");

    Dialogs& d = dialogs();
    d.message = [](const QString& text) { fprintf(stderr, "message: %s\n", qPrintable(text)); };
    // The print dialog: it opens on all sheets; the operator presses "Печать".
    d.choose_printer = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        ++actions;
        return true;
    };
    // The sheets window: "Печать...", then the window is closed.
    d.show_modal = [&](QWidget* window) {
        window->show();
        click(form_layout->SpeedButton4);
        ++actions;
        window->close();
    };
    create_forms();
    form_main->memory_probe = [] { return quint64(100) << 20; };
    form_main->show();
    form_main->activateWindow();
    QCoreApplication::processEvents();

    ++actions; // the files dragged from a folder onto the window
    form_main->WMDropFiles(files);
    const int photos = form_main->page_count();
    click(form_main->auto_frame);
    click(form_main->next_photo);
    // Enter crops the photo shown in its automatic frame, and the next one comes up.
    for (int i = 0; i < photos && unprocessed() > 0; ++i) {
        key(form_main, Qt::Key_Return);
        ++photo_keys;
    }
    const int left = unprocessed();
    int sheets = 0;
    d.show_modal = [&, inner = d.show_modal](QWidget* window) {
        sheets = form_layout->sheet_count();
        inner(window);
    };
    click(form_main->SpeedButton5); // "Выполнить компоновку"
    const int pages = pdf_pages(pdf);

    printf("photos %d\nunprocessed %d\nsheets %d\npdf_pages %d\nactions %d\nphoto_keys %d\nactions_beyond_one_key_per_photo %d\n",
           photos, left, sheets, pages, actions, photo_keys, actions - photo_keys);
    destroy_forms();
    return left == 0 && sheets > 0 && pages == sheets ? 0 : 2;
}
