#pragma once
// Where the program's own files lie, and which files the command line hands it.
#include <QString>
#include <QStringList>

// The folder whose templates/ the program uses: beside the executable first (the build, a
// folder copied as a whole), then the installed data folder (bin/../share/vesmark). The
// executable's folder when neither holds the templates, so the missing file is named there.
QString find_program_folder(const QString& executable_folder);

// The installed data folder for an executable in executable_folder.
QString installed_data_folder(const QString& executable_folder);

// The arguments after the program's name (what Qt left of them), as the full paths of one
// drop, in their order: a relative name counts from current_folder, a file: URL is its local
// path. Nothing is taken for an option; empty arguments are skipped.
QStringList paths_from_arguments(const QStringList& arguments, const QString& current_folder);
