#pragma once
// The file dialogs speak Russian whatever the machine's locale: Qt's own dialog (a native one
// follows the machine), its dates in the program's locale and "Папка" for folders, which
// Qt's Russian catalogue lacks.
#include <QIdentityProxyModel>

class QFileDialog;

// The dialog's file list as the operator reads it: size, type and date columns rewritten.
class RussianFileList : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

void speak_russian(QFileDialog& dialog);
