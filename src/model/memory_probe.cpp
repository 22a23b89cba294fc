/*
 * Measures how much physical memory this process uses, with one implementation per platform chosen
 * at compile time, and converts a byte count to whole megabytes.
 */
#include "memory_probe.h"

#include <cmath>

#if defined(Q_OS_LINUX)
#include <cstdio>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <windows.h>
#include <psapi.h>
#endif

quint64 process_memory_bytes()
{
#if defined(Q_OS_LINUX)
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    unsigned long long size = 0, resident = 0;
    // statm gives sizes in pages, and the second field is the resident count. 25600 pages of 4096
    // bytes are 104857600 bytes, which whole_megabytes turns into 100.
    const int read = std::fscanf(f, "%llu %llu", &size, &resident);
    std::fclose(f);
    const long page = sysconf(_SC_PAGESIZE);
    if (read != 2 || page <= 0)
        return 0;
    return resident * quint64(page);
#elif defined(Q_OS_WIN)
    PROCESS_MEMORY_COUNTERS counters{};
    HANDLE h = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, GetCurrentProcessId());
    if (!h)
        return 0;
    const BOOL ok = GetProcessMemoryInfo(h, &counters, sizeof(counters));
    CloseHandle(h);
    return ok ? quint64(counters.WorkingSetSize) : 0;
#else
    return 0;
#endif
}

qint64 whole_megabytes(quint64 bytes)
{
    return qint64(std::floor(double(bytes) / 1024.0 / 1024.0));
}
