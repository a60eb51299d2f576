#include "text/MessageSplit.h"

QStringList SplitMessage(const QString &text, int maxBytes)
{
    QStringList pieces;
    QStringView rest(text);
    while (rest.toUtf8().size() > maxBytes) {
        // The longest head within the budget, counted in whole characters.
        qsizetype bytes = 0;
        qsizetype end = 0;
        while (end < rest.size()) {
            const qsizetype width = rest.at(end).isHighSurrogate() && end + 1 < rest.size() ? 2 : 1;
            const qsizetype add = rest.mid(end, width).toUtf8().size();
            if (bytes + add > maxBytes)
                break;
            bytes += add;
            end += width;
        }
        if (end == 0)   // a budget below one character: the character alone, rather than no progress
            end = rest.at(0).isHighSurrogate() && rest.size() > 1 ? 2 : 1;
        // Break at the last blank of the head's second half, when there is one.
        const qsizetype blank = rest.left(end).lastIndexOf(u' ');
        const qsizetype cut = blank > end / 2 ? blank : end;
        pieces.append(rest.left(cut).toString());
        rest = rest.mid(cut);
        if (rest.startsWith(u' ') && cut == blank)
            rest = rest.mid(1);   // the blank that separated the pieces
    }
    if (!rest.isEmpty() || pieces.isEmpty())
        pieces.append(rest.toString());
    return pieces;
}
