#pragma once

#include <QString>

// The program's title and version, shown in the console at every connection attempt,
// in the About box and in every component's version line.
namespace AppVersion {
inline constexpr int Major = 1;
inline constexpr int Minor = 3;
inline constexpr int Revision = 82;

inline QString Title() { return QStringLiteral("Tarvex II"); }
inline QString Number() { return QStringLiteral("%1.%2.%3").arg(Major).arg(Minor).arg(Revision); }
// The version line of one component, for example "IrcEngine (Tarvex II v1.3.82)".
inline QString ComponentLine(const QString &component)
{
    return QStringLiteral("%1 (%2 v%3)").arg(component, Title(), Number());
}
} // namespace AppVersion
