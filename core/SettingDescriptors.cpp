#include "core/SettingDescriptors.h"

#include "core/Settings.h"
#include "text/InputHistory.h"

#include <QDir>
#include <QStandardPaths>

#include <limits>

namespace {
constexpr int Int16Max = std::numeric_limits<qint16>::max();
constexpr int LastColour = 15;
constexpr int MaxRateLimit = 1000000;   // kB/s, beyond any link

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
    QString nick;
    for (const QChar c : login) {
        const bool nickChar = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')
                              || QStringView(u"[]\\`_^{|}-").contains(c);
        if (nickChar)
            nick += c;
    }
    while (!nick.isEmpty() && (nick.front().isDigit() || nick.front() == QLatin1Char('-')))
        nick.remove(0, 1);
    nick.truncate(15);
    return nick.isEmpty() ? QStringLiteral("TarvexUser") : nick;
}

// The rows are built by kind; `label` is the Setup field's caption.
struct Row
{
    const char *property;
    const char *section;
    const char *key;
    const char *label;
    SettingTakesEffect takesEffect = SettingTakesEffect::Now;

    SettingDescriptor text(const QString &value) const { return make(SettingKind::Text, value, 0, 0); }
    SettingDescriptor integer(int value, int minimum, int maximum) const
    {
        return make(SettingKind::Integer, value, minimum, maximum);
    }
    SettingDescriptor count(int value, int maximum) const { return make(SettingKind::Count, value, 0, maximum); }
    SettingDescriptor yesNo(bool value) const { return make(SettingKind::YesNo, value, 0, 0); }
    SettingDescriptor colour(int value) const { return integer(value, 0, LastColour); }

private:
    SettingDescriptor make(SettingKind kind, const QVariant &value, int minimum, int maximum) const
    {
        return {QLatin1String(property), QLatin1String(section), QLatin1String(key), kind, value, minimum, maximum,
                QString::fromUtf8(label), takesEffect};
    }
};

constexpr auto NextConnection = SettingTakesEffect::NextConnection;
constexpr auto NextStart = SettingTakesEffect::NextStart;

QList<SettingDescriptor> MakeDescriptors()
{
    const QString login = LoginName();
    const QString nick = NickFromLogin(login);
    const QString user = nick.toLower();
    SettingDescriptor pingReply = Row{"PingReply", "CLIENT", "PINGREPLY", "PING"}.text(QStringLiteral("PONG"));
    // Setup wrote the ping reply under PING before; such a value is still the user's choice.
    pingReply.formerKey = QStringLiteral("PING");
    return {
        Row{"Username", "CLIENT", "USERNAME", "Username", NextConnection}.text(user),
        Row{"RealName", "CLIENT", "REALNAME", "Real Name", NextConnection}.text(login),
        Row{"Email", "CLIENT", "EMAIL", "Email"}.text(QString()),
        Row{"UserInfo", "CLIENT", "USERINFO", "USERINFO"}.text(QStringLiteral("Tarvex II user")),
        pingReply,
        Row{"Finger", "CLIENT", "FINGER", "FINGER"}.text(QStringLiteral("Tarvex II user")),
        Row{"QuitMsg", "CLIENT", "QUIT", "QUIT"}.text(QStringLiteral("Tarvex II")),
        Row{"Retries", "CLIENT", "RETRIES", "Connection Retries"}.integer(3, 0, Int16Max),
        // The nick in use changes with the server's replies: a new one is taken at the next connection.
        Row{"NickName", "CLIENT", "NICKNAME", "NickName", NextConnection}.text(nick),
        Row{"AltNickName", "CLIENT", "ALTNICKNAME", "Alt NickName", NextConnection}.text(nick + QLatin1Char('_')),
        // An empty highlight word would mark every channel message; the own nick is the usual choice.
        Row{"HighLight", "CLIENT", "HIGHLIGHT", "Highlight Text"}.text(nick),
        Row{"NickCompletionSuffix", "CLIENT", "NICKSUFFIX", "After a completed nick"}.text(QStringLiteral(":")),
        Row{"DesktopNotifications", "CLIENT", "NOTIFICATIONS",
            "Tell me on the desktop about highlights and private messages while the window is in the background"}
            .yesNo(true),
        Row{"TrayIcon", "CLIENT", "TRAYICON", "Show an icon in the system tray with the unread highlights"}.yesNo(true),
        Row{"Invisible", "CLIENT", "INVISIBLE", "Invisible", NextConnection}.yesNo(false),
        Row{"IdentdName", "IDENTD", "IDENTNAME", "Name", NextStart}.text(user),
        Row{"IdentdSystem", "IDENTD", "IDENTSYS", "System", NextStart}.text(QStringLiteral("UNIX")),
        Row{"DCC_AutoGet", "DCC", "DCCAUTOGET", "Auto-Get"}.yesNo(false),
        Row{"DCC_SaveDir", "DCC", "DCCSAVEDIR", "Receive Directory"}.text(
            QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)),
        Row{"DCC_ChunkSize", "DCC", "DCCPACKETSIZE", "Packet Size"}.integer(1024, 1, Int16Max),
        Row{"DCC_TimeOut", "DCC", "DCCTIMEOUT", "Time Out"}.integer(30, 1, Int16Max),
        Row{"DCC_PortRange", "DCC", "DCCPORTRANGE", "Listen ports"}.text(QString()),
        Row{"DCC_OfferAddress", "DCC", "DCCOFFERADDRESS", "Offer address"}.text(QString()),
        Row{"DCC_Passive", "DCC", "DCCPASSIVE",
            "Ask the peer to listen for my sends and chats (passive DCC, behind NAT)"}.yesNo(false),
        // Kilobytes (1000 bytes) per second for all sends together and all receives; 0: no limit.
        Row{"DCC_SendLimit", "DCC", "DCCSENDLIMIT", "Send limit"}.count(0, MaxRateLimit),
        Row{"DCC_ReceiveLimit", "DCC", "DCCRECEIVELIMIT", "Receive limit"}.count(0, MaxRateLimit),
        // Files offered by senders matching one of the masks (blank-separated, "nick" or
        // "nick!user@host" with wildcards) are accepted without a question; off by default.
        Row{"DCC_AutoAccept", "DCC", "DCCAUTOACCEPT",
            "Accept files without asking from these senders (into the DCC folder, never overwriting):"}.yesNo(false),
        Row{"DCC_AutoAcceptMasks", "DCC", "DCCAUTOACCEPTMASKS", "Senders"}.text(QString()),
        // Colour indexes of the palette (the colour codes' 0..15), readable on the white (0)
        // background: teal, maroon, purple, green, orange, blue, black, red and navy.
        Row{"CLR_MODE", "COLOR", "MODECOLOR", "ModeColor"}.colour(10),
        Row{"CLR_KICK", "COLOR", "KICKCOLOR", "KickColor"}.colour(5),
        Row{"CLR_CTCP", "COLOR", "CTCPCOLOR", "CTCPColor"}.colour(6),
        Row{"CLR_JOIN", "COLOR", "JOINCOLOR", "JoinColor"}.colour(3),
        Row{"CLR_PART", "COLOR", "PARTCOLOR", "PartColor"}.colour(7),
        Row{"CLR_ACTION", "COLOR", "ACTIONCOLOR", "ActionColor"}.colour(12),
        Row{"CLR_NICK", "COLOR", "NICKCOLOR", "NickForeColor"}.colour(1),
        Row{"CLR_NICKBACK", "COLOR", "NICKBACKCOLOR", "NickBackColor"}.colour(0),
        Row{"CLR_TEXTBACK", "COLOR", "TEXTBACKCOLOR", "TextBackColor"}.colour(0),
        Row{"CLR_MESSAGE", "COLOR", "MESSAGECOLOR", "MessageColor"}.colour(1),
        Row{"CLR_HIGHLIGHT", "COLOR", "HIGHLIGHTCOLOR", "HighLightColor"}.colour(4),
        Row{"CLR_NOTICE", "COLOR", "NOTICECOLOR", "NoticeColor"}.colour(2),
        Row{"FontName", "FONT", "FONTNAME", "Font"}.text(QStringLiteral("DejaVu Sans")),
        Row{"FontSize", "FONT", "FONTSIZE", "Font size"}.integer(10, 1, 200),
        Row{"FontBold", "FONT", "FONTBOLD", "Bold"}.yesNo(false),
        Row{"ServerName", "CLIENT", "SERVERNAME", "Server", NextConnection}.text(QStringLiteral("irc.libera.chat")),
        Row{"ServerPort", "", "", "", NextConnection}.integer(6667, 1, 65535),
        Row{"BOT_DisableDefaultOps", "BOT", "BYPASSEXE", ""}.yesNo(false),
        Row{"ShowTimeStamps", "DISPLAY", "TIMESTAMPS", "Show the time before every line"}.yesNo(true),
        Row{"TimeStampFormat", "DISPLAY", "TIMESTAMPFORMAT", "Time format"}.text(QStringLiteral("[HH:mm]")),
        Row{"StripCodes", "DISPLAY", "STRIPCODES", "Leave out colours and styles that others send"}.yesNo(false),
        // 0 keeps every line.
        Row{"ScrollbackLines", "DISPLAY", "SCROLLBACK", "Lines kept per window"}.count(0, 100000000),
        // Off as in most clients; an empty folder means the logs folder in the user's data folder.
        Row{"LogEnabled", "LOG", "LOGGING", "Write channels, private messages and DCC chats to log files"}.yesNo(false),
        Row{"LogFolder", "LOG", "LOGFOLDER", "Log folder"}.text(QString()),
        // How lines read ("modern" or "classic") and the colours: the desktop's, or light or dark.
        Row{"Theme", "DISPLAY", "THEME", "Lines"}.text(QStringLiteral("modern")),
        Row{"ColourScheme", "DISPLAY", "COLORSCHEME", "Colours"}.text(QStringLiteral("system")),
        // How the frame shows its windows: "tree" (the window list at the left), "tabs" or "frame"
        // (windows floating in the frame).
        Row{"WindowLayout", "DISPLAY", "LAYOUT", "Windows"}.text(QStringLiteral("tree")),
        Row{"InputHistoryLines", "CLIENT", "INPUTHISTORY", "Lines kept in the input history"}.integer(
            InputHistory::DefaultCapacity, 1, 10000),
        // Where the server keeps history (chathistory, a bouncer's playback); 0 fetches none.
        Row{"HistoryLines", "CLIENT", "HISTORYLINES", "Lines of history fetched on joining"}.count(50, 1000),
        Row{"TypingNotices", "CLIENT", "TYPINGNOTICES", "Tell others when I am typing, and show when they are"}
            .yesNo(true),
    };
}

bool InRange(const SettingDescriptor &setting, int value)
{
    return value >= setting.minimum && value <= setting.maximum;
}
} // namespace

const QList<SettingDescriptor> &SettingDescriptors()
{
    static const QList<SettingDescriptor> table = MakeDescriptors();
    return table;
}

const QList<SettingDescriptor> &SettingsTable()
{
    return SettingDescriptors();
}

const SettingDescriptor *FindSetting(QAnyStringView property)
{
    for (const SettingDescriptor &setting : SettingDescriptors())
        if (QAnyStringView::equal(setting.property, property))
            return &setting;
    return nullptr;
}

QVariant SettingDefault(QAnyStringView property)
{
    const SettingDescriptor *setting = FindSetting(property);
    return setting ? setting->defaultValue : QVariant();
}

QString DefaultTimeStampFormat()
{
    static const QString format = SettingDefault(u"TimeStampFormat").toString();
    return format;
}

QString EffectiveTimeStampFormat(bool showTimeStamps, const QString &format)
{
    if (!showTimeStamps)
        return {};
    // A settings file from before time stamps had no format: the usual one then.
    return format.trimmed().isEmpty() ? DefaultTimeStampFormat() : format;
}

QVariant SettingFromFileText(const SettingDescriptor &setting, const QString &text)
{
    switch (setting.kind) {
    case SettingKind::Text:
        return text;
    case SettingKind::Integer: {
        const std::optional<int> value = ParseSettingInteger(text);
        return value && InRange(setting, *value) ? *value : setting.defaultValue.toInt();
    }
    case SettingKind::YesNo:
        return ParseSettingYesNo(text).value_or(setting.defaultValue.toBool());
    case SettingKind::Count: {
        bool ok = false;
        const int count = text.trimmed().toInt(&ok);
        return ok && InRange(setting, count) ? count : setting.defaultValue.toInt();
    }
    }
    return setting.defaultValue;
}

QString SettingFileText(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool ? YesNoText(value.toBool()) : value.toString();
}

SettingInput ParseSettingInput(const SettingDescriptor &setting, const QString &text)
{
    switch (setting.kind) {
    case SettingKind::Text:
        return {text, {}};
    case SettingKind::YesNo:
        if (const std::optional<bool> yes = ParseSettingYesNo(text))
            return {*yes, {}};
        return {{}, QStringLiteral("\"%1\" needs yes or no.").arg(setting.label)};
    case SettingKind::Integer:
    case SettingKind::Count: {
        bool ok = false;
        const int value = text.trimmed().toInt(&ok, 10);
        if (ok && InRange(setting, value))
            return {value, {}};
        return {{}, QStringLiteral("\"%1\" needs a whole number from %2 to %3.")
                        .arg(setting.label)
                        .arg(setting.minimum)
                        .arg(setting.maximum)};
    }
    }
    return {};
}
