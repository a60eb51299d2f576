#include "core/ServerProfile.h"

#include "core/ServerList.h"
#include "core/Settings.h"
#include "text/IniFile.h"
#include "text/TextDecoding.h"

#include <QFile>

std::optional<PortText> ParsePortText(const QString &text)
{
    QString digits = text.trimmed();
    PortText result;
    if (digits.startsWith(QLatin1Char('+'))) {
        result.tls = true;
        digits.remove(0, 1);
    }
    bool ok = false;
    result.port = digits.toInt(&ok);
    if (!ok || digits.isEmpty() || !digits.front().isDigit() || result.port < 1 || result.port > 65535)
        return std::nullopt;
    return result;
}

QString ServerSectionName(const QString &host)
{
    return QStringLiteral("SERVER ") + host.trimmed();
}

std::optional<PortText> ServerListPort(const QString &serverListPath, const QString &host)
{
    QFile file(serverListPath);
    if (host.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QStringList lines = DecodeUtf8OrLatin1(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QStringList words = line.simplified().split(QLatin1Char(' '));
        if (words.size() >= 2 && words.at(0).compare(host, Qt::CaseInsensitive) == 0)
            return ParsePortText(words.at(1));
    }
    return std::nullopt;
}

ServerProfile ReadServerProfile(const IniFile &settings, const QString &serverListPath, const QString &host)
{
    const QString section = ServerSectionName(host);
    const auto key = [&](const char *name) { return settings.read(section, QLatin1String(name)); };
    ServerProfile profile;
    profile.host = host.trimmed();
    const std::optional<PortText> ownPort = ParsePortText(key("PORT"));
    const std::optional<PortText> listed =
        ownPort ? std::nullopt : ServerListPort(serverListPath, profile.host);
    const std::optional<PortText> port = ownPort ? ownPort : listed;
    const std::optional<bool> tls = ParseSettingYesNo(key("TLS"));
    profile.tls = tls.value_or(port && port->tls);
    profile.port = port ? port->port : DefaultPort(profile.tls);
    profile.password = key("PASSWORD");
    profile.sasl = key("SASL").trimmed().toUpper();
    profile.account = key("ACCOUNT");
    profile.saslPassword = key("SASLPASSWORD");
    profile.certFile = key("CERTFILE");
    profile.fingerprint = key("FINGERPRINT");
    profile.saslRequired = ParseSettingYesNo(key("SASLREQUIRED")).value_or(false);
    return profile;
}
