#include "text/TextLinks.h"

#include <initializer_list>

namespace {
// Links are found by hand rather than by a regular expression: every line is searched, and the
// expression engine would be loaded and compiled for the first line with a "#" in it.
//   URL:      at a word's start, http:// https:// ftp:// irc:// ircs:// or www. (any case),
//             then at least one character that is not blank, "<", ">" or a double quote
//   mailto:   at a word's start, mailto: then a name without "@" and blanks, "@", the rest
//   channel:  at the start or after a blank or "(", "#" then at least one character that is
//             not blank, "," or a bell

bool IsWordCharacter(QStringView text, qsizetype at)
{
    const QChar c = text[at];
    if (c.isLowSurrogate() && at > 0 && text[at - 1].isHighSurrogate())
        return QChar::isLetterOrNumber(QChar::surrogateToUcs4(text[at - 1], c));
    return c.isLetterOrNumber() || c == u'_';
}

// How many characters from `at` a link may hold: up to a blank or one of `stops`.
qsizetype RunLength(QStringView text, qsizetype at, QStringView stops)
{
    qsizetype end = at;
    while (end < text.size() && !text[end].isSpace() && !stops.contains(text[end]))
        ++end;
    return end - at;
}

qsizetype UrlAt(QStringView text, qsizetype at)
{
    const QStringView rest = text.sliced(at);
    for (const QStringView head : {u"https://", u"http://", u"ftp://", u"ircs://", u"irc://", u"www."}) {
        if (!rest.startsWith(head, Qt::CaseInsensitive))
            continue;
        const qsizetype body = RunLength(text, at + head.size(), u"<>\"");
        return body > 0 ? head.size() + body : 0;
    }
    return 0;
}

qsizetype MailtoAt(QStringView text, qsizetype at)
{
    constexpr QStringView head = u"mailto:";
    if (!text.sliced(at).startsWith(head, Qt::CaseInsensitive))
        return 0;
    const qsizetype name = RunLength(text, at + head.size(), u"<>\"@");
    const qsizetype sign = at + head.size() + name;
    if (name == 0 || sign >= text.size() || text[sign] != u'@')
        return 0;
    const qsizetype host = RunLength(text, sign + 1, u"<>\"");
    return host > 0 ? sign + 1 + host - at : 0;
}

qsizetype ChannelAt(QStringView text, qsizetype at)
{
    if (text[at] != u'#' || (at > 0 && !text[at - 1].isSpace() && text[at - 1] != u'('))
        return 0;
    const qsizetype name = RunLength(text, at + 1, u",\x07");
    return name > 0 ? 1 + name : 0;
}

// The first letter of a scheme, "www." or "mailto:" in either case, or a channel's "#": only
// there may a link start, so the scan tries its patterns at few places of a line.
bool MayStartLink(QChar c)
{
    switch (c.unicode() | 0x20) {
    case u'h': case u'f': case u'i': case u'w': case u'm':
        return true;
    default:
        return c == u'#';
    }
}

// Trailing ".,;:!?'\"" and a ")" or "]" that closes nothing inside the link are left out.
int TrimmedLength(QStringView link)
{
    int length = int(link.size());
    while (length > 0) {
        const QChar last = link[length - 1];
        if (QStringView(u".,;:!?'\"").contains(last)) {
            --length;
            continue;
        }
        if (last == u')' || last == u']') {
            const QChar open = last == u')' ? u'(' : u'[';
            const QStringView head = link.first(length);
            if (head.count(open) < head.count(last)) {
                --length;
                continue;
            }
        }
        break;
    }
    return length;
}
} // namespace

QList<TextLink> FindLinks(QStringView text)
{
    QList<TextLink> links;
    for (qsizetype at = 0; at < text.size();) {
        if (!MayStartLink(text[at])) {
            ++at;
            continue;
        }
        const bool wordStart = at == 0 || !IsWordCharacter(text, at - 1);
        qsizetype matched = wordStart ? UrlAt(text, at) : 0;
        if (matched == 0 && wordStart)
            matched = MailtoAt(text, at);
        const bool channel = matched == 0 && (matched = ChannelAt(text, at)) > 0;
        if (matched == 0) {
            ++at;
            continue;
        }
        const QStringView found = text.sliced(at, matched);
        const int length = TrimmedLength(found);
        const QStringView link = found.first(length);
        const bool bareWww = found.startsWith(u"www.", Qt::CaseInsensitive) && length <= 4;
        if (length >= 2 && (channel || !(link.endsWith(u"://") || bareWww)))
            links.append({int(at), length, channel ? TextLink::Channel : TextLink::Url});
        at += matched;
    }
    return links;
}

QString LinkTarget(QStringView urlLink)
{
    if (urlLink.startsWith(u"www.", Qt::CaseInsensitive))
        return QStringLiteral("https://") + urlLink.toString();
    return urlLink.toString();
}

bool IsLinkScheme(QStringView scheme)
{
    for (const char16_t *known : {u"http", u"https", u"ftp", u"irc", u"ircs", u"mailto"})
        if (scheme.compare(QStringView(known), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
