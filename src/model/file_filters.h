#pragma once
// Filter lists of the image file dialogs and the naming of file series.
#include <QString>
#include <QStringList>
#include <QVector>

struct FileFilter {
    QString description; // shown in the dialog
    QStringList patterns; // "*.jpg", ...
};

// The save dialog's 16 entries, in dialog order: the image types, then PDF.
const QVector<FileFilter>& save_filters();
// The open dialog's 28 entries: all image formats, all files, then one entry per format.
const QVector<FileFilter>& open_filters();

// One Qt name filter per entry ("JPEG Bitmap (JPG) (*.jpg)"), in order.
QStringList qt_name_filters(const QVector<FileFilter>& filters);

// Index of the first save entry whose pattern matches the extension of file_name; 0 when none.
int save_filter_index_for(const QString& file_name);

// name with the extension of save entry filter_index appended when name has no extension.
QString with_default_extension(const QString& name, int filter_index);

struct SeriesName {
    QString folder;    // without a closing separator
    QString base;      // file name without folder and without its last extension
    QString extension; // with its dot; empty when the name has none
};

SeriesName split_file_name(const QString& path);

// folder + "/" + base + label + "-" + n ("%.4u": at least four digits) + extension.
QString series_file_name(const QString& folder, const QString& base, const QString& label, unsigned n,
                         const QString& extension);
