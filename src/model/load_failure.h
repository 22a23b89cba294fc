#pragma once
// Why a file did not become a photo, and how the operator is told.
#include <QString>

enum class LoadFailure {
    None,
    Unsupported,  // no reader knows the format
    NotFound,
    Folder,
    NotAFile,     // a device, a pipe, a socket
    NoPermission,
    Empty,
    TooLarge,     // more pixels than a photo may hold
    Damaged,      // truncated, corrupt data, bad checksums, a header its data cannot fill
    OutOfMemory,
};

// The message box text for a refused file; name is the file name without its folder.
QString load_failure_message(LoadFailure failure, const QString& name);

// The reason alone, lower case, for places that add their own words around it.
QString load_failure_reason(LoadFailure failure);
