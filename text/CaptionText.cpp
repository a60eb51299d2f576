#include "text/CaptionText.h"

#include "text/IrcFormatting.h"

QString PlainCaption(QStringView text)
{
    // Breaks become blanks first: the stripping would drop them with the other controls.
    QString spaced = text.toString();
    for (QChar &c : spaced) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    }
    return StripFormatting(spaced);
}

QString LabelCaption(QStringView text)
{
    return PlainCaption(text).replace(u'&', QStringLiteral("&&"));
}
