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

// The table's order is the events' order: a row is found by its event's number.
constexpr bool InEventOrder()
{
    for (size_t i = 0; i < Table.size(); ++i)
        if (Table[i].event != LineEvent(i))
            return false;
    return true;
}
static_assert(InEventOrder());

enum class Field : quint8 { Nick, Text, Channel, Other, Reason, UserHost, Unknown };

Field FieldNamed(QStringView name)
{
    if (name == u"nick")
        return Field::Nick;
    if (name == u"text")
        return Field::Text;
    if (name == u"channel")
        return Field::Channel;
    if (name == u"other")
        return Field::Other;
    if (name == u"reason")
        return Field::Reason;
    if (name == u"userHost")
        return Field::UserHost;
    return Field::Unknown;
}

const QString &FieldText(Field field, const LineFields &fields)
{
    static const QString none;
    switch (field) {
    case Field::Nick: return fields.nick;
    case Field::Text: return fields.text;
    case Field::Channel: return fields.channel;
    case Field::Other: return fields.other;
    case Field::Reason: return fields.reason;
    case Field::UserHost: return fields.userHost;
    case Field::Unknown: break;
    }
    return none;
}

// A pattern read once: its literal texts and fields in order, each outside any "|...|" part
// (group 0) or in the numbered one, so that a line is built in one pass into one allocation.
struct Piece
{
    QLatin1StringView literal;   // for a field: empty
    Field field = Field::Unknown;
    bool isField = false;
    quint8 group = 0;
};

struct Form
{
    bool shown = false;
    QList<Piece> pieces;
    qsizetype columnEnd = -1;   // the pieces before the tab make the nick column; -1: no column
    bool columnNick = false;    // "{nick}" is in the column
};

// "{field}" is a field; a "{" without its "}" is text, as is the rest of the part.
void AddPieces(QLatin1StringView part, quint8 group, QList<Piece> &pieces)
{
    auto addText = [&](QLatin1StringView text) {
        if (!text.isEmpty())
            pieces.append({text, Field::Unknown, false, group});
    };
    qsizetype at = 0;
    while (at < part.size()) {
        const qsizetype open = part.indexOf(u'{', at);
        const qsizetype close = open < 0 ? -1 : part.indexOf(u'}', open);
        if (close < 0) {
            addText(part.sliced(at));
            return;
        }
        addText(part.sliced(at, open - at));
        pieces.append({{}, FieldNamed(QString(part.sliced(open + 1, close - open - 1))), true, group});
        at = close + 1;
    }
}

// The odd parts between bars are groups, numbered across the whole pattern.
void AddGroups(QLatin1StringView pattern, quint8 &groups, QList<Piece> &pieces)
{
    qsizetype from = 0;
    for (int i = 0;; ++i) {
        const qsizetype bar = pattern.indexOf(u'|', from);
        const QLatin1StringView part = pattern.sliced(from, (bar < 0 ? pattern.size() : bar) - from);
        AddPieces(part, i % 2 == 0 ? 0 : ++groups, pieces);
        if (bar < 0)
            return;
        from = bar + 1;
    }
}

Form Compile(const char *pattern)
{
    Form form;
    if (!pattern)
        return form;
    form.shown = true;
    const QLatin1StringView text(pattern);
    const qsizetype tab = text.indexOf(u'\t');
    quint8 groups = 0;
    AddGroups(tab < 0 ? text : text.first(tab), groups, form.pieces);
    if (tab >= 0) {
        form.columnEnd = form.pieces.size();
        const qsizetype nickAt = text.indexOf(QLatin1StringView("{nick}"));
        form.columnNick = nickAt >= 0 && nickAt < tab;
        AddGroups(text.sliced(tab + 1), groups, form.pieces);
    }
    Q_ASSERT(groups < 32);
    return form;
}

const Form &FormOf(LineEvent event, LineTheme::Style style)
{
    static const auto forms = [] {
        std::array<std::array<Form, 2>, Table.size()> compiled;
        for (size_t i = 0; i < Table.size(); ++i)
            compiled[i] = {Compile(Table[i].modern), Compile(Table[i].classic)};
        return compiled;
    }();
    return forms[size_t(event)][style == LineTheme::Classic ? 1 : 0];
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
    const Form &form = FormOf(event, m_style);
    if (!form.shown)
        return {};
    // A "|...|" part is kept when a field in it has text.
    quint32 kept = 1;
    for (const Piece &piece : form.pieces)
        if (piece.isField && piece.group && !FieldText(piece.field, fields).isEmpty())
            kept |= 1u << piece.group;
    auto isKept = [kept](const Piece &piece) { return (kept >> piece.group) & 1u; };
    qsizetype size = form.columnEnd >= 0 ? 1 : 0;   // the tab shows as one blank
    for (const Piece &piece : form.pieces)
        if (isKept(piece))
            size += piece.isField ? FieldText(piece.field, fields).size() : piece.literal.size();
    ThemedLine line;
    QString &text = line.text;
    text.reserve(size);
    for (qsizetype i = 0; i < form.pieces.size(); ++i) {
        if (i == form.columnEnd) {
            line.nickColumn = int(text.size());
            text += u' ';
        }
        const Piece &piece = form.pieces.at(i);
        if (!isKept(piece))
            continue;
        if (piece.isField)
            text += FieldText(piece.field, fields);
        else
            text += piece.literal;
    }
    if (form.columnEnd == form.pieces.size()) {   // a column with nothing after it
        line.nickColumn = int(text.size());
        text += u' ';
    }
    if (form.columnNick)
        line.columnNick = fields.nick;
    return line;
}
