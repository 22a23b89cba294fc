#pragma once
#include <QtGlobal>

// Resident set (Linux) or working set (Windows) of this process in bytes; 0 elsewhere or on failure.
quint64 process_memory_bytes();
// Whole megabytes: divided by 1024 twice in floating point, fraction dropped.
qint64 whole_megabytes(quint64 bytes);
