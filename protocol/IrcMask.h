#pragma once

#include <QString>

// Masks of the form nick!user@host with the wildcards "*" (any run) and "?" (one character),
// compared without regard to letter case, as servers compare ban masks.
namespace IrcMask {

// True when `text` (a whole "nick!user@host") matches `mask`.
bool matches(const QString &mask, const QString &text);

// A typed nick or mask as a full mask: "bob" -> "bob!*@*", "*@host" -> "*!*@host",
// "bob!x" -> "bob!x@*"; a full mask stays as it is. Empty for an empty text.
QString normalised(const QString &nickOrMask);

} // namespace IrcMask
