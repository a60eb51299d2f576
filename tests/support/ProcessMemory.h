#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// This process's memory as the kernel tells it, for benchmarks and memory bounds (Linux).

// Kilobytes of a /proc/self/status field: "VmRSS:" (now) or "VmHWM:" (the peak); 0 when unknown.
inline double ProcessStatusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toDouble();
    return 0;
}

// From here on VmHWM is the peak since now.
inline void ResetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}
