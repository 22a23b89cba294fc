#pragma once
// Small pieces the benchmarks share.
#include <QByteArray>
#include <QFile>

// Peak resident set of this process (VmHWM), megabytes; 0 when unknown.
inline double peak_megabytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}
