#include "core/ChannelNames.h"

#include <algorithm>

bool IsChannelName(const QString &name)
{
    constexpr qsizetype MaxChannelName = 200;
    if (name.size() < 2 || name.size() > MaxChannelName || !QStringLiteral("#&+!").contains(name.front()))
        return false;
    return std::none_of(name.cbegin(), name.cend(), [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char(',') || c.category() == QChar::Other_Control;
    });
}
