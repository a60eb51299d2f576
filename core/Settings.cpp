#include "core/Settings.h"

#include "core/ProgramDir.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <limits>

namespace {
QString LoginName()
{
    for (const char *variable : {"USER", "LOGNAME"}) {
        const QString name = qEnvironmentVariable(variable).trimmed();
        if (!name.isEmpty())
            return name;
    }
    const QString homeName = QDir::home().dirName();
    return homeName.isEmpty() ? QStringLiteral("tarvex") : homeName;
}

// A nick the server accepts: letters, digits and []\`_^{|}- only, not starting with a digit or "-".
QString NickFromLogin(const QString &login)
{
    static const QRegularExpression notNickChars(QStringLiteral("[^A-Za-z0-9\\[\\]\\\\`_^{|}-]"));
    QString nick = login;
    nick.remove(notNickChars);
    while (!nick.isEmpty() && (nick.front().isDigit() || nick.front() == QLatin1Char('-')))
        nick.remove(0, 1);
    nick.truncate(15);
    return nick.isEmpty() ? QStringLiteral("TarvexUser") : nick;
}

SettingRow Text(const char *property, const char *section, const char *key, const QString &value)
{
    return {QLatin1String(property), QLatin1String(section), QLatin1String(key), SettingKind::Text, value};
}
SettingRow Integer(const char *property, const char *section, const char *key, int value)
{
    return {QLatin1String(property), QLatin1String(section), QLatin1String(key), SettingKind::Integer, value};
}
SettingRow Count(const char *property, const char *section, const char *key, int value)
{
    return {QLatin1String(property), QLatin1String(section), QLatin1String(key), SettingKind::Count, value};
}
SettingRow YesNo(const char *property, const char *section, const char *key, bool value)
{
    return {QLatin1String(property), QLatin1String(section), QLatin1String(key), SettingKind::YesNo, value};
}

QList<SettingRow> MakeSettingsTable()
{
    const QString login = LoginName();
    const QString nick = NickFromLogin(login);
    const QString user = nick.toLower();
    return {
        Text("Username", "CLIENT", "USERNAME", user),
        Text("RealName", "CLIENT", "REALNAME", login),
        Text("Email", "CLIENT", "EMAIL", QString()),
        Text("UserInfo", "CLIENT", "USERINFO", QStringLiteral("Tarvex II user")),
        // Setup wrote the ping reply under PING before; such a value is still the user's choice.
        {QStringLiteral("PingReply"), QStringLiteral("CLIENT"), QStringLiteral("PINGREPLY"), SettingKind::Text,
         QStringLiteral("PONG"), QStringLiteral("PING")},
        Text("Finger", "CLIENT", "FINGER", QStringLiteral("Tarvex II user")),
        Text("QuitMsg", "CLIENT", "QUIT", QStringLiteral("Tarvex II")),
        Integer("Retries", "CLIENT", "RETRIES", 3),
        Text("NickName", "CLIENT", "NICKNAME", nick),
        Text("AltNickName", "CLIENT", "ALTNICKNAME", nick + QLatin1Char('_')),
        // An empty highlight word would mark every channel message; the own nick is the usual choice.
        Text("HighLight", "CLIENT", "HIGHLIGHT", nick),
        Text("NickCompletionSuffix", "CLIENT", "NICKSUFFIX", QStringLiteral(":")),
        YesNo("DesktopNotifications", "CLIENT", "NOTIFICATIONS", true),
        YesNo("TrayIcon", "CLIENT", "TRAYICON", true),
        YesNo("Invisible", "CLIENT", "INVISIBLE", false),
        Text("IdentdName", "IDENTD", "IDENTNAME", user),
        Text("IdentdSystem", "IDENTD", "IDENTSYS", QStringLiteral("UNIX")),
        YesNo("DCC_AutoGet", "DCC", "DCCAUTOGET", false),
        Text("DCC_SaveDir", "DCC", "DCCSAVEDIR", QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)),
        Integer("DCC_ChunkSize", "DCC", "DCCPACKETSIZE", 1024),
        Integer("DCC_TimeOut", "DCC", "DCCTIMEOUT", 30),
        Text("DCC_PortRange", "DCC", "DCCPORTRANGE", QString()),
        Text("DCC_OfferAddress", "DCC", "DCCOFFERADDRESS", QString()),
        YesNo("DCC_Passive", "DCC", "DCCPASSIVE", false),
        // Kilobytes (1000 bytes) per second for all sends together and all receives; 0: no limit.
        Count("DCC_SendLimit", "DCC", "DCCSENDLIMIT", 0),
        Count("DCC_ReceiveLimit", "DCC", "DCCRECEIVELIMIT", 0),
        // Files offered by senders matching one of the masks (blank-separated, "nick" or
        // "nick!user@host" with wildcards) are accepted without a question; off by default.
        YesNo("DCC_AutoAccept", "DCC", "DCCAUTOACCEPT", false),
        Text("DCC_AutoAcceptMasks", "DCC", "DCCAUTOACCEPTMASKS", QString()),
        // Colour indexes of the palette, readable on the white (15) background.
        Integer("CLR_MODE", "COLOR", "MODECOLOR", 3),
        Integer("CLR_KICK", "COLOR", "KICKCOLOR", 4),
        Integer("CLR_CTCP", "COLOR", "CTCPCOLOR", 5),
        Integer("CLR_JOIN", "COLOR", "JOINCOLOR", 2),
        Integer("CLR_PART", "COLOR", "PARTCOLOR", 6),
        Integer("CLR_ACTION", "COLOR", "ACTIONCOLOR", 9),
        Integer("CLR_NICK", "COLOR", "NICKCOLOR", 0),
        Integer("CLR_NICKBACK", "COLOR", "NICKBACKCOLOR", 15),
        Integer("CLR_TEXTBACK", "COLOR", "TEXTBACKCOLOR", 15),
        Integer("CLR_MESSAGE", "COLOR", "MESSAGECOLOR", 0),
        Integer("CLR_HIGHLIGHT", "COLOR", "HIGHLIGHTCOLOR", 12),
        Integer("CLR_NOTICE", "COLOR", "NOTICECOLOR", 1),
        Text("FontName", "FONT", "FONTNAME", QStringLiteral("DejaVu Sans")),
        Integer("FontSize", "FONT", "FONTSIZE", 10),
        YesNo("FontBold", "FONT", "FONTBOLD", false),
        Text("ServerName", "CLIENT", "SERVERNAME", QStringLiteral("irc.libera.chat")),
        Integer("ServerPort", "", "", 6667),
        YesNo("BOT_DisableDefaultOps", "BOT", "BYPASSEXE", false),
        YesNo("ShowTimeStamps", "DISPLAY", "TIMESTAMPS", true),
        Text("TimeStampFormat", "DISPLAY", "TIMESTAMPFORMAT", QStringLiteral("[HH:mm]")),
        YesNo("StripCodes", "DISPLAY", "STRIPCODES", false),
        // 0 keeps every line.
        Count("ScrollbackLines", "DISPLAY", "SCROLLBACK", 0),
        // Off as in most clients; an empty folder means the logs folder in the user's data folder.
        YesNo("LogEnabled", "LOG", "LOGGING", false),
        Text("LogFolder", "LOG", "LOGFOLDER", QString()),
        // How lines read ("modern" or "classic") and the colours: the desktop's, or light or dark.
        Text("Theme", "DISPLAY", "THEME", QStringLiteral("modern")),
        Text("ColourScheme", "DISPLAY", "COLORSCHEME", QStringLiteral("system")),
    };
}

// Decimal digits with an optional sign and fraction; at least one digit.
const QRegularExpression &DecimalNumber()
{
    static const QRegularExpression number(QStringLiteral("^([+-]?)([0-9]*)(?:\\.([0-9]*))?$"));
    return number;
}

bool HasNonZeroDigit(QStringView digits)
{
    return std::any_of(digits.begin(), digits.end(), [](QChar c) { return c != QLatin1Char('0'); });
}

QVariant Converted(const SettingRow &row, const QString &text)
{
    switch (row.kind) {
    case SettingKind::Text:
        return text;
    case SettingKind::Integer:
        return ParseSettingInteger(text).value_or(row.defaultValue.toInt());
    case SettingKind::YesNo:
        return ParseSettingYesNo(text).value_or(row.defaultValue.toBool());
    case SettingKind::Count: {
        bool ok = false;
        const int count = text.trimmed().toInt(&ok);
        return ok && count >= 0 ? count : row.defaultValue.toInt();
    }
    }
    return row.defaultValue;
}

QString FileText(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool ? YesNoText(value.toBool()) : value.toString();
}
} // namespace

const QList<SettingRow> &SettingsTable()
{
    static const QList<SettingRow> table = MakeSettingsTable();
    return table;
}

std::optional<int> ParseSettingInteger(const QString &text)
{
    const QRegularExpressionMatch match = DecimalNumber().match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QString whole = match.captured(2);
    const QString fraction = match.captured(3);
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar digit : whole) {
        value = value * 10 + (digit.unicode() - '0');
        if (value > 100000)
            return std::nullopt; // far outside 16 bits; stop before it can overflow
    }
    if (!fraction.isEmpty()) {
        const int first = fraction.front().unicode() - '0';
        const bool beyondHalf = HasNonZeroDigit(QStringView(fraction).mid(1));
        if (first > 5 || (first == 5 && (beyondHalf || value % 2 == 1)))
            ++value;
    }
    if (match.captured(1) == QLatin1String("-"))
        value = -value;
    if (value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return int(value);
}

std::optional<bool> ParseSettingYesNo(const QString &text)
{
    const QString word = text.trimmed();
    if (word.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (word.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    const QRegularExpressionMatch match = DecimalNumber().match(word);
    if (!match.hasMatch() || (match.captured(2).isEmpty() && match.captured(3).isEmpty()))
        return std::nullopt;
    // Any digit other than 0 makes the number other than 0.
    return HasNonZeroDigit(match.captured(2)) || HasNonZeroDigit(match.captured(3));
}

QString YesNoText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QList<SettingValue> ReadSettings(const IniFile &ini)
{
    QList<SettingValue> values;
    for (const SettingRow &row : SettingsTable()) {
        if (row.key.isEmpty()) {
            values.append({row.property, row.defaultValue});
            continue;
        }
        QString text = row.formerKey.isEmpty() ? QString() : ini.read(row.section, row.formerKey);
        if (text.isEmpty())
            text = ini.read(row.section, row.key);
        values.append({row.property, Converted(row, text)});
    }
    return values;
}

void LoadSettingsInto(QObject *target, const IniFile &ini)
{
    for (const SettingValue &setting : ReadSettings(ini))
        target->setProperty(setting.property.toLatin1().constData(), setting.value);
}

QString ReadIni(const QString &section, const QString &key)
{
    return IniFile(ProgramFile(SettingsFileName())).read(section.toUpper(), key.toUpper());
}

bool CompleteSettingsFile(const QString &path)
{
    IniFile ini(path);
    QMap<QString, QStringList> present;   // by section
    QList<IniChange> missing;
    for (const SettingRow &row : SettingsTable()) {
        if (row.key.isEmpty())
            continue;
        if (!present.contains(row.section))
            present.insert(row.section, ini.keys(row.section));
        if (!present.value(row.section).contains(row.key, Qt::CaseInsensitive))
            missing.append({row.section, row.key, FileText(row.defaultValue)});
    }
    return missing.isEmpty() || ini.apply(missing);
}

bool ApplySettings(IniFile &ini, const SetupFields &fields, const QList<IniChange> &more)
{
    struct Row
    {
        const char *section;
        const char *key;
        const char *control;
    };
    static constexpr Row rows[] = {
        {"CLIENT", "USERNAME", "Text1"},        {"CLIENT", "REALNAME", "Text2"},
        {"CLIENT", "EMAIL", "Text3"},           {"CLIENT", "NICKNAME", "Text18"},
        {"CLIENT", "ALTNICKNAME", "Text19"},    {"CLIENT", "USERINFO", "Text23"},
        {"CLIENT", "QUIT", "Text20"},           {"CLIENT", "FINGER", "Text24"},
        {"CLIENT", "PINGREPLY", "Text25"},           {"CLIENT", "RETRIES", "Text26"},
        {"CLIENT", "HIGHLIGHT", "Text27"},      {"CLIENT", "SERVERNAME", "Combo1"},
        {"IDENTD", "IDENTNAME", "Text4"},       {"IDENTD", "IDENTSYS", "Text5"},
        {"COLOR", "MODECOLOR", "Text6"},        {"COLOR", "KICKCOLOR", "Text7"},
        {"COLOR", "CTCPCOLOR", "Text8"},        {"COLOR", "JOINCOLOR", "Text9"},
        {"COLOR", "PARTCOLOR", "Text10"},       {"COLOR", "ACTIONCOLOR", "Text11"},
        {"COLOR", "NICKCOLOR", "Text12"},       {"COLOR", "NICKBACKCOLOR", "Text13"},
        {"COLOR", "TEXTBACKCOLOR", "Text14"},   {"COLOR", "MESSAGECOLOR", "Text15"},
        {"COLOR", "HIGHLIGHTCOLOR", "Text16"},  {"COLOR", "NOTICECOLOR", "Text17"},
        {"DCC", "DCCPACKETSIZE", "Text21"},     {"DCC", "DCCTIMEOUT", "Text22"},
        {"DCC", "DCCAUTOGET", "Check1"},
    };
    QList<IniChange> changes;
    for (const Row &row : rows) {
        const QString control = QLatin1String(row.control);
        const QString text = control == QLatin1String("Combo1")   ? fields.serverBoxText
                             : control == QLatin1String("Check1") ? YesNoText(fields.autoGet)
                                                                  : fields.texts.value(control);
        changes.append({QLatin1String(row.section), QLatin1String(row.key), text});
    }
    changes.append({QStringLiteral("CLIENT"), QStringLiteral("PING"), QString(), true});
    changes.append(more);
    return ini.apply(changes);
}
