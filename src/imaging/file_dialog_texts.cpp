/*
 * Shows the file dialog's size, type and date columns through a pass-through proxy over Qt's file
 * system model, formatted in the program's default QLocale. speak_russian switches to Qt's own
 * dialog and installs the proxy as the dialog's child.
 */
#include "file_dialog_texts.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>

QVariant RussianFileList::data(const QModelIndex& index, int role) const
{
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    // Only display text of columns 1..3 is rewritten; the type of a file, like every other role,
    // falls through to the model.
    if (files && role == Qt::DisplayRole && index.column() >= 1 && index.column() <= 3) {
        const QModelIndex source = mapToSource(index);
        // The file model writes sizes and dates in the machine's locale, not the program's.
        if (index.column() == 1)
            return files->isDir(source) ? QString() : QLocale().formattedDataSize(files->size(source));
        if (index.column() == 3)
            return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        if (files->isDir(source))
            return QStringLiteral("Папка");
    }
    return QIdentityProxyModel::data(index, role);
}

void speak_russian(QFileDialog& dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new RussianFileList(&dialog));
}
