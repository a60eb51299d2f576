#include "text/TextLinks.h"

#include <QRegularExpression>

namespace {
// A URL with one of the schemes, or a channel name at the start or after a blank or "(".
const QRegularExpression &LinkPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("\\b(?:https?|ftp|ircs?)://[^\\s<>\"]+|(?:^|(?<=[\\s(]))#[^\\s,\\x07]+"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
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
    if (!text.contains(u"://") && !text.contains(u'#'))
        return links;
    QRegularExpressionMatchIterator it = LinkPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QStringView found = match.capturedView();
        const bool channel = found.startsWith(u'#');
        const int length = TrimmedLength(found);
        if (length < 2 || (!channel && found.first(length).endsWith(u"://")))
            continue;
        links.append({int(match.capturedStart()), length, channel ? TextLink::Channel : TextLink::Url});
    }
    return links;
}

bool IsLinkScheme(QStringView scheme)
{
    for (const char16_t *known : {u"http", u"https", u"ftp", u"irc", u"ircs"})
        if (scheme.compare(QStringView(known), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
