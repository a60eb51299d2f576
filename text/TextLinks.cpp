#include "text/TextLinks.h"

#include <QRegularExpression>

namespace {
// A URL with one of the schemes, a "www." address, a "mailto:" address, or a channel name at
// the start or after a blank or "(".
const QRegularExpression &LinkPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("\\b(?:(?:https?|ftp|ircs?)://|www\\.)[^\\s<>\"]+|\\bmailto:[^\\s<>\"@]+@[^\\s<>\"]+"
                       "|(?:^|(?<=[\\s(]))#[^\\s,\\x07]+"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

bool MayHoldLink(QStringView text)
{
    return text.contains(u"://") || text.contains(u'#') || text.contains(u"www.", Qt::CaseInsensitive)
           || text.contains(u"mailto:", Qt::CaseInsensitive);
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
    // Most lines hold neither; skip the expression for them.
    if (!MayHoldLink(text))
        return links;
    QRegularExpressionMatchIterator it = LinkPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QStringView found = match.capturedView();
        const bool channel = found.startsWith(u'#');
        const int length = TrimmedLength(found);
        const QStringView link = found.first(length);
        const bool bareWww = found.startsWith(u"www.", Qt::CaseInsensitive) && length <= 4;
        if (length < 2 || (!channel && (link.endsWith(u"://") || bareWww)))
            continue;
        links.append({int(match.capturedStart()), length, channel ? TextLink::Channel : TextLink::Url});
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
