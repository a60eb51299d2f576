#pragma once

#include <QString>

// Whether a message asks for the user's attention: it holds one of the highlight words (blanks
// or commas between them) or the user's own nick, each as a whole word, in any letter case.
// An empty word list highlights only the nick; an empty nick is never matched.
bool ContainsHighlight(const QString &message, const QString &words, const QString &nick);
