#pragma once

#include <QString>
#include <QStringList>

// Splits a message into pieces of at most `maxBytes` bytes of UTF-8 each, so that a long line
// reaches the other side whole, as several messages, rather than cut off by the server. Pieces
// end at a blank where one is near the limit, never inside a character.
QStringList SplitMessage(const QString &text, int maxBytes);

// The text of one PRIVMSG that fits a server's 512-byte line with room for our own prefix.
constexpr int MaxMessageBytes = 400;
