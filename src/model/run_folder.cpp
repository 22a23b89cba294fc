#include "run_folder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {
QString& base_override()
{
    static QString value;
    return value;
}
QString& current()
{
    static QString value;
    return value;
}
} // namespace

namespace run_folder {

void set_base(const QString& base)
{
    base_override() = base;
}

QString base()
{
    if (!base_override().isEmpty())
        return base_override();
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/runs");
}

QString path()
{
    if (!current().isEmpty() && QDir(current()).exists())
        return current();
    const QString parent = base();
    if (!QDir().mkpath(parent))
        return {};
    // Time and process id: unique on this machine, and sortable when several are left over.
    const QString name = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) +
                         QLatin1Char('-') + QString::number(QCoreApplication::applicationPid());
    const QString folder = parent + QLatin1Char('/') + name;
    if (!QDir().mkpath(folder))
        return {};
    // The copies are the operator's customers' photos: nobody else reads them.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    current() = folder;
    return folder;
}

void remove()
{
    if (!current().isEmpty())
        QDir(current()).removeRecursively();
    current().clear();
}

} // namespace run_folder
