#include "dialogs/ServerListFile.h"

#include "core/ServerList.h"
#include "text/OwnerOnlyFiles.h"

#include <QByteArrayList>
#include <QFile>
#include <QSaveFile>

bool RemoveServerLine(const QString &path, int position, const QString &host)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.readAll();
    file.close();

    // Lines keep their own line ends; text after the last line end is a line too.
    QByteArrayList lines;
    for (qsizetype start = 0; start < content.size();) {
        const qsizetype end = content.indexOf('\n', start);
        const qsizetype next = end < 0 ? content.size() : end + 1;
        lines.append(content.mid(start, next - start));
        start = next;
    }
    // The hosts as the server box lists them: entry i is line i.
    const QStringList hosts = ReadServerList(path);
    if (hosts.size() != lines.size())
        return false;   // the file changed under us
    qsizetype victim = position >= 0 && position < hosts.size() && hosts[position] == host
        ? position : hosts.indexOf(host);
    if (victim < 0)
        return false;
    lines.removeAt(victim);

    QSaveFile out(path);
    if (!OpenOwnerOnly(out, QIODevice::WriteOnly))
        return false;
    out.write(lines.join());
    return out.commit();
}
