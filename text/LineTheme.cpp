#include "text/LineTheme.h"

#include <QStringList>

#include <array>

namespace {

// Patterns: null where the theme does not show the event; "{field}" is a field's text; "|...|" is left out when the fields in it are empty;
// in the modern forms a tab ends the nick column (it shows as one blank), and "{nick}" in the
// column gives the column the nick's colour.
struct Forms
{
    LineEvent event;
    const char *classic;
    const char *modern;
};

constexpr std::array<Forms, 37> Table = {{
    {LineEvent::Message, "<{nick}>   {text}", "<{nick}>\t{text}"},
    {LineEvent::OwnMessage, "[[{nick}]]   {text}", "<{nick}>\t{text}"},
    // An action without text: "*" and the nick and one blank, as it always read.
    {LineEvent::Action, "*{nick} | {text}|", "*\t{nick}| {text}|"},
    {LineEvent::OwnAction, "*{nick} | {text}|", "*\t{nick}| {text}|"},
    {LineEvent::Notice, "[{nick}] {text}", "-{nick}-\t{text}"},
    {LineEvent::ChannelNotice, "[{nick}] {text}", "-{nick}-\t{text}"},
    {LineEvent::OwnNotice, "[NOTICE]**{other}**   {text}", "->{other}<-\t{text}"},
    {LineEvent::OwnPrivate, "[PRIVATE] **{other}**   {text}", ">{other}<\t{text}"},
    {LineEvent::OwnCtcp, " **{other}**   {text}", ">{other}<\tCTCP {text}"},
    {LineEvent::OwnJoin, "**{nick}** ->JOIN {text}", "*\tJoining {text}"},
    {LineEvent::Join, "*** {nick} just joined this channel!", "*\t{nick}| ({userHost})| has joined"},
    {LineEvent::Part, "*** {nick} just left this channel!| ({reason})|", "*\t{nick} has left| ({reason})|"},
    {LineEvent::Quit, "*** {nick} just quit irc!| ({reason})|", "*\t{nick} has quit| ({reason})|"},
    {LineEvent::Kick, "*** {other} was kicked by {nick} ({reason})", "*\t{nick} has kicked {other}| ({reason})|"},
    {LineEvent::Kicked, "You were kicked from {channel} by {nick}| ({reason})|",
     "*\tYou were kicked from {channel} by {nick}| ({reason})|"},
    {LineEvent::NickChange, "*** {nick} is now known as {other}!", "*\t{nick} is now known as {other}"},
    {LineEvent::Mode, "*** {nick} set {text} {other} on {channel}", "*\t{nick} sets mode {text}| {other}|"},
    {LineEvent::ModeElsewhere, "*** {nick} set {text} {other} on {channel}",
     "*\t{nick} sets mode {text}| {other}| on {channel}"},
    {LineEvent::TopicChange, "*** {nick} set topic to {text}", "*\t{nick} has changed the topic to: {text}"},
    {LineEvent::Topic, "*** Topic: {text}", "*\tTopic for {channel} is: {text}"},
    {LineEvent::TopicElsewhere, "*** Topic of {channel}: {text}", "*\tTopic for {channel} is: {text}"},
    {LineEvent::TopicSetBy, "*** Topic set by {nick} on {text}", "*\tTopic set by {nick} on {text}"},
    {LineEvent::Invite, "*** {nick} invited you to {channel}!", "*\t{nick} has invited you to {channel}"},
    {LineEvent::HostChange, "*** {nick} has changed host to {userHost}", "*\t{nick} has changed host to {userHost}"},
    // Joining: the classic lines begin with the topic, and the counts are above the nick list.
    {LineEvent::NowTalking, nullptr, "*\tNow talking on {channel}"},
    {LineEvent::Names, "*** Names on {channel}: {text}", "*\tUsers on {channel}: {text}"},
    {LineEvent::MemberCount, nullptr, "*\t{channel}: {text}"},
    {LineEvent::Away, "*** {nick} is away: {text}", "*\t{nick} is away: {text}"},
    {LineEvent::AwayState, "*** {text}", "*\t{text}"},
    {LineEvent::Netsplit, "*** Netsplit: {text}", "*\tNetsplit: {text}"},
    {LineEvent::NetsplitOver, "*** Netsplit over: {text}", "*\tNetsplit over: {text}"},
    {LineEvent::Refusal, "ERROR {text}: |{other} |{channel} {reason}", "*\t{channel}: |{other}: |{reason}"},
    {LineEvent::Whois, "[whois] {text}", "*\t{text}"},
    {LineEvent::CtcpQuery, "[{text}] {nick}", "*\tCTCP {text} from {nick}"},
    {LineEvent::PingSent, "[PING] {other}?", ">{other}<\tCTCP PING"},
    {LineEvent::PingReply, "[PING] reply from {nick}: {text} ms", "*\tPing reply from {nick}: {text} ms"},
    {LineEvent::DccNote, "[DCC] {text}", "*\tDCC: {text}"},
}};

QString FieldText(QStringView name, const LineFields &fields)
{
    if (name == u"nick")
        return fields.nick;
    if (name == u"text")
        return fields.text;
    if (name == u"channel")
        return fields.channel;
    if (name == u"other")
        return fields.other;
    if (name == u"reason")
        return fields.reason;
    if (name == u"userHost")
        return fields.userHost;
    return {};
}

QString Expand(QStringView pattern, const LineFields &fields, bool *anyField = nullptr)
{
    QString result;
    qsizetype at = 0;
    while (at < pattern.size()) {
        const qsizetype open = pattern.indexOf(u'{', at);
        const qsizetype close = open < 0 ? -1 : pattern.indexOf(u'}', open);
        if (close < 0) {
            result += pattern.sliced(at);
            break;
        }
        result += pattern.sliced(at, open - at);
        const QString value = FieldText(pattern.sliced(open + 1, close - open - 1), fields);
        if (anyField && !value.isEmpty())
            *anyField = true;
        result += value;
        at = close + 1;
    }
    return result;
}

// "|...|" parts are filled in on their own and kept when a field in them had text.
QString ExpandGroups(QStringView pattern, const LineFields &fields)
{
    QString text;
    const QList<QStringView> parts = pattern.split(u'|');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool anyField = false;
        const QString part = Expand(parts[i], fields, &anyField);
        if (i % 2 == 0 || anyField)
            text += part;
    }
    return text;
}

} // namespace

QString MemberCounts(int operators, int total)
{
    return (operators == 1 ? QStringLiteral("1 op") : QStringLiteral("%1 ops").arg(operators))
           + QStringLiteral(", %1 total").arg(total);
}

LineTheme LineTheme::named(const QString &name)
{
    return LineTheme(name.trimmed().compare(QLatin1String("classic"), Qt::CaseInsensitive) == 0 ? Classic : Modern);
}

QString LineTheme::name() const
{
    return m_style == Classic ? QStringLiteral("classic") : QStringLiteral("modern");
}

ThemedLine LineTheme::format(LineEvent event, const LineFields &fields) const
{
    const Forms *forms = nullptr;
    for (const Forms &row : Table)
        if (row.event == event)
            forms = &row;
    const char *form = !forms ? nullptr : m_style == Classic ? forms->classic : forms->modern;
    if (!form)
        return {};
    const QString pattern = QString::fromLatin1(form);
    // The nick column ends at the pattern's tab: a tab in a field's text is no column.
    const qsizetype tab = pattern.indexOf(u'\t');
    ThemedLine line;
    QString text = ExpandGroups(tab < 0 ? QStringView(pattern) : QStringView(pattern).first(tab), fields);
    if (tab >= 0) {
        line.nickColumn = int(text.size());
        const qsizetype nickAt = pattern.indexOf(QLatin1String("{nick}"));
        if (nickAt >= 0 && nickAt < tab)
            line.columnNick = fields.nick;
        text += u' ' + ExpandGroups(QStringView(pattern).sliced(tab + 1), fields);
    }
    line.text = text;
    return line;
}
