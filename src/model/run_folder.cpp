#include "run_folder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <memory>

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
// Held while this run lives: a folder whose lock can be taken belongs to a run that is gone.
std::unique_ptr<QLockFile>& lock()
{
    static std::unique_ptr<QLockFile> value;
    return value;
}
QString lock_name(const QString& folder)
{
    return folder + QStringLiteral("/run.lock");
}
// Empties folder and removes it, its lock (held by the caller in held) let go only once
// nothing else is left: no other program can take the folder while its contents go.
void remove_held(const QString& folder, std::unique_ptr<QLockFile> held)
{
    QDir dir(folder);
    const QString lock_file = QFileInfo(lock_name(folder)).fileName();
    for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.fileName() == lock_file)
            continue;
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            dir.remove(entry.fileName());
    }
    held.reset(); // unlocks: the lock file goes
    dir.rmdir(folder); // fails, harmlessly, if another program locked it meanwhile
}
bool take(const QString& folder)
{
    auto file = std::make_unique<QLockFile>(lock_name(folder));
    file->setStaleLockTime(0); // stale only when its process is gone, never by age
    if (!file->tryLock(0))
        return false;
    lock() = std::move(file);
    current() = folder;
    return true;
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
    if (!take(folder))
        return {};
    return folder;
}

void remove()
{
    if (!current().isEmpty() && lock())
        remove_held(current(), std::move(lock()));
    lock().reset();
    current().clear();
}

QString rescue_base()
{
    return QDir::cleanPath(base() + QStringLiteral("/../unrestored"));
}

QStringList abandoned(const QString& marker)
{
    QStringList found;
    QDir dir(base());
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
    for (const QString& name : names) {
        const QString folder = dir.filePath(name);
        if (folder == current())
            continue;
        auto probe = std::make_unique<QLockFile>(lock_name(folder));
        probe->setStaleLockTime(0);
        if (!probe->tryLock(0))
            continue; // another instance is working in it
        if (QFileInfo::exists(folder + QLatin1Char('/') + marker)) {
            probe.reset();
            found << folder;
        } else {
            remove_held(folder, std::move(probe));
        }
    }
    return found;
}

bool adopt(const QString& folder)
{
    if (!QDir(folder).exists())
        return false;
    if (current() == folder && lock())
        return true; // ours already
    // The folder's lock first: if another program holds it, this run keeps its own.
    auto file = std::make_unique<QLockFile>(lock_name(folder));
    file->setStaleLockTime(0);
    if (!file->tryLock(0))
        return false;
    if (!current().isEmpty() && lock())
        remove_held(current(), std::move(lock()));
    lock() = std::move(file);
    current() = folder;
    return true;
}

} // namespace run_folder
