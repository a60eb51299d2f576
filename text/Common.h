#pragma once

#include <QString>

// The small text helpers that the whole client uses to take IRC text apart. None keeps state.

// Splits off the text before the first `separator` (compared exactly) and removes it and the
// separator from `text`. Without a separator in `text` the whole text comes back and `text` is
// left unchanged, which is how the callers' loops end:
//     QString token;
//     while (token != rest) { token = PopToken(rest, " "); ... }
// An empty separator is never found. A separator of several characters is removed whole.
QString PopToken(QString &text, const QString &separator);

// The number of separators in `text` plus one (an empty text gives 1; an empty separator too).
int CountTokens(const QString &text, const QString &separator);

// The file name of a path: the part after the last "\" or "/", with trailing blanks removed.
// A path without either comes back whole (less trailing blanks); one ending in a separator gives "".
QString FileNameOf(const QString &path);

// The dotted form of a decimal IPv4 address as DCC offers carry it (first part = most significant
// byte): "3232235777" -> "192.168.1.1". The arithmetic goes on outside 0..4294967295
// ("4294967296" -> "256.0.0.0", "-1" -> "-1.255.255.255"). Text that is not a whole decimal
// number (optional sign, blanks around allowed) gives "".
QString NumberToDotted(const QString &text);

// The decimal form of a dotted IPv4 address: "192.168.1.1" -> "3232235777". Only the first four
// parts count, missing parts count as 0, each part is read by its leading digits (blanks skipped,
// none = 0). A part above 255 cannot be an address byte: the result is then "".
QString DottedToNumber(const QString &text);

// Whether a nick-list key (a bare nick) names `nick`: both lower-cased and compared. The IRC case
// mapping is deliberately not applied, so "[" and "{" differ.
bool NickKeyMatches(const QString &key, const QString &nick);
