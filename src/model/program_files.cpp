/*
 * Finds the folder that holds the program's templates and turns command-line arguments into
 * absolute, cleaned paths. A folder is accepted by the presence of one template file, tried beside
 * the executable first and then in the installed data folder.
 */
#include "program_files.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#ifndef VESMARK_DATA_FROM_BIN
// A build may define its own relative path; otherwise the data is looked for in share/vesmark
// beside bin.
#define VESMARK_DATA_FROM_BIN "../share/vesmark"
#endif

namespace {
bool has_templates(const QString& folder)
{
    return QFileInfo::exists(folder + QStringLiteral("/templates/template_a4_v1.png"));
}
} // namespace

QString installed_data_folder(const QString& executable_folder)
{
    // Relative to the executable, so a package installed under another prefix finds it too.
    return QDir::cleanPath(executable_folder + QLatin1Char('/') + QStringLiteral(VESMARK_DATA_FROM_BIN));
}

QString find_program_folder(const QString& executable_folder)
{
    if (has_templates(executable_folder))
        return executable_folder;
    const QString data = installed_data_folder(executable_folder);
    return has_templates(data) ? data : executable_folder;
}

QStringList paths_from_arguments(const QStringList& arguments, const QString& current_folder)
{
    QStringList paths;
    const QDir here(current_folder);
    for (const QString& argument : arguments) {
        if (argument.isEmpty())
            continue;
        // A file: argument that is not a local file URL falls through and is resolved as a name
        // relative to current_folder.
        if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            const QUrl url(argument);
            if (url.isLocalFile()) {
                paths.append(QDir::cleanPath(url.toLocalFile()));
                continue;
            }
        }
        // An absolute argument keeps its path; a relative one is joined to current_folder, and
        // cleanPath folds away . and .. parts.
        paths.append(QDir::cleanPath(here.absoluteFilePath(argument)));
    }
    return paths;
}
