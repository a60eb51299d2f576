#include "protocol/IrcMask.h"

namespace IrcMask {

bool matches(const QString &mask, const QString &text)
{
    // Greedy matching with one backtrack point: the last "*" seen.
    qsizetype m = 0, t = 0, starAt = -1, starText = 0;
    while (t < text.size()) {
        if (m < mask.size() && (mask.at(m) == u'?' || mask.at(m).toCaseFolded() == text.at(t).toCaseFolded())) {
            ++m;
            ++t;
        } else if (m < mask.size() && mask.at(m) == u'*') {
            starAt = m++;
            starText = t;
        } else if (starAt >= 0) {
            m = starAt + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask.at(m) == u'*')
        ++m;
    return m == mask.size();
}

QString normalised(const QString &nickOrMask)
{
    const QString text = nickOrMask.trimmed();
    if (text.isEmpty())
        return {};
    const qsizetype bang = text.indexOf(u'!');
    const qsizetype at = text.indexOf(u'@');
    if (bang < 0 && at < 0)
        return text + QStringLiteral("!*@*");
    if (bang < 0)
        return QStringLiteral("*!") + text;
    if (at < 0)
        return text + QStringLiteral("@*");
    return text;
}

} // namespace IrcMask
