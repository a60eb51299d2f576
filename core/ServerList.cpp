#include "core/ServerList.h"

#include "text/TextDecoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QStringList ReadServerList(const QString &path)
{
    QFile file(path);
    QStringList hosts;
    if (!file.open(QIODevice::ReadOnly))
        return hosts;
    const QString text = DecodeUtf8OrLatin1(file.readAll());
    if (text.isEmpty())
        return hosts;
    QStringList lines = text.split(QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        lines.removeLast(); // the last line's end opens no further line
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        hosts.append(blank < 0 ? line : line.left(blank));
    }
    return hosts;
}

bool AppendServer(const QString &path, const QString &host, const QString &port)
{
    const auto hasLineBreak = [](const QString &text) {
        return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
    };
    if (hasLineBreak(host) || hasLineBreak(port))
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append))
        return false;
    QByteArray line = (host.trimmed() + QLatin1Char(' ') + port.trimmed()).toUtf8() + "\r\n";
    if (file.size() > 0) {
        // Read the last byte to see whether the file ends in a line end.
        if (!file.seek(file.size() - 1))
            return false;
        if (file.read(1) != "\n")
            line.prepend("\r\n");
    }
    return file.write(line) == line.size() && file.flush();
}
