#include "tests/support/ProgramHome.h"

#include "tests/support/LoopbackPorts.h"
#include "text/IniFile.h"

#include <QDir>
#include <QFile>

#include <algorithm>

void WriteSettings(const QString &path, const QStringList &settings)
{
    IniFile ini(path);
    // Colour numbers in these settings are the colour code's, as a file the client wrote says.
    if (std::any_of(settings.cbegin(), settings.cend(), [](const QString &s) { return s.startsWith(u"COLOR/"); }))
        ini.write(QStringLiteral("COLOR"), QStringLiteral("PALETTE"), QStringLiteral("irc"));
    for (const QString &setting : settings) {
        const qsizetype slash = setting.indexOf(QLatin1Char('/'));
        const qsizetype equals = setting.indexOf(QLatin1Char('='));
        ini.write(setting.left(slash), setting.mid(slash + 1, equals - slash - 1), setting.mid(equals + 1));
    }
}

QString IdentPortSetting()
{
    return QStringLiteral("IDENTD/PORT=%1").arg(FreeLoopbackPort());
}

QStringList UserSettings(const QString &server, const QString &nick, int retries)
{
    return {QStringLiteral("CLIENT/SERVERNAME=") + server,
            QStringLiteral("CLIENT/NICKNAME=") + nick,
            QStringLiteral("CLIENT/ALTNICKNAME=") + nick + u'_',
            QStringLiteral("CLIENT/HIGHLIGHT=") + nick,
            QStringLiteral("CLIENT/USERNAME=") + nick,
            QStringLiteral("CLIENT/RETRIES=%1").arg(retries),
            IdentPortSetting()};
}

ProgramHome::ProgramHome()
{
    QDir(m_dir.path()).mkpath(QStringLiteral("downloads"));
}

bool ProgramHome::writeFile(const QString &name, const QByteArray &bytes) const
{
    QFile file(filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool ProgramHome::writeScript(const QString &name, const QByteArray &text) const
{
    return writeFile(name, QByteArray(text).replace("\r\n", "\n").replace("\n", "\r\n"));
}

void ProgramHome::makeCurrent() const
{
    qputenv("TARVEX_HOME", QFile::encodeName(m_dir.path()));
}
