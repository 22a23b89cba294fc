#pragma once
// Why a file was not written, and the words the operator reads.
#include <QString>

enum class SaveFailure {
    None,
    NoSpace,
    NoPermission,
    FolderMissing,
    IsFolder,       // the chosen name is a folder
    ReadOnly,       // read-only file system
    UnknownType,    // the extension names no type we write
    EncodeFailed,   // the picture does not fit the type (size limits and the like)
    Other,
};

// The reason, lower case, to follow "Не удалось сохранить файл <name>: ".
QString save_failure_reason(SaveFailure failure);

// The failure for an errno value of a failed open, write, rename or close; Other when it names
// none of ours.
SaveFailure save_failure_for_errno(int error_number);
