#include "editor/ScriptHighlighter.h"

#include "vbs/VbsEngine.h"

#include <QMetaObject>

#include <optional>

namespace {

const QSet<QString> &Keywords()
{
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char *word :
             {"and",     "as",       "byref",   "byval",    "call",   "case",     "class",   "const",
              "default", "dim",      "do",      "each",     "else",   "elseif",   "empty",   "end",
              "eqv",     "erase",    "error",   "exit",     "explicit", "false",  "for",     "function",
              "get",     "goto",     "if",      "imp",      "in",     "is",       "let",     "loop",
              "me",      "mod",      "new",     "next",     "not",    "nothing",  "null",    "on",
              "option",  "or",       "preserve", "private", "property", "public", "randomize", "redim",
              "resume",   "select",  "set",      "step",   "stop",     "sub",     "then",
              "to",      "true",     "until",   "wend",     "while",  "with",     "xor"})
            set.insert(QLatin1String(word));
        return set;
    }();
    return words;
}

bool IsNameStart(QChar c)
{
    return c.isLetter();
}

bool IsNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

QTextCharFormat Format(const QColor &colour, bool bold = false, bool italic = false)
{
    QTextCharFormat format;
    format.setForeground(colour);
    if (bold)
        format.setFontWeight(QFont::Bold);
    format.setFontItalic(italic);
    return format;
}

// The end of a number starting at `i`: digits with a fraction and an exponent, or &H / &O digits.
qsizetype NumberEnd(const QString &text, qsizetype i)
{
    const qsizetype n = text.size();
    if (text.at(i) == u'&') {
        const bool hex = text.at(i + 1).toLower() == u'h';
        i += 2;
        const QString digits = hex ? QStringLiteral("0123456789abcdefABCDEF") : QStringLiteral("01234567");
        while (i < n && digits.contains(text.at(i)))
            ++i;
        return i < n && text.at(i) == u'&' ? i + 1 : i;   // a trailing & types it as a Long
    }
    while (i < n && (text.at(i).isDigit() || text.at(i) == u'.'))
        ++i;
    if (i < n && text.at(i).toLower() == u'e') {
        qsizetype j = i + 1;
        if (j < n && (text.at(j) == u'+' || text.at(j) == u'-'))
            ++j;
        if (j < n && text.at(j).isDigit()) {
            while (j < n && text.at(j).isDigit())
                ++j;
            i = j;
        }
    }
    return i;
}

} // namespace

ScriptNames ScriptNamesOf(const QMetaObject &botClass)
{
    ScriptNames names;
    for (const char *procedure :
         {"onChannelMessageEvent", "onConnectionStatusChangeEvent", "onNotifyListEvent", "onChannelJoinEvent",
          "onChannelPartEvent", "onBotCommandEvent", "onCTCPCommandEvent", "onChanCommandEvent",
          "onMsgCommandEvent", "onConsoleCommandEvent"})
        names.procedures.insert(QString::fromLatin1(procedure).toLower());
    for (const QString &member : VbsEngine::scriptMemberNames(botClass))
        names.objectMembers.insert(member);
    return names;
}

ScriptHighlighter::ScriptHighlighter(QTextDocument *document, ScriptNames names)
    : QSyntaxHighlighter(document), m_names(std::move(names))
{
    m_formats[int(Kind::Keyword)] = Format(QColor(0, 0, 160), true);
    m_formats[int(Kind::String)] = Format(QColor(163, 21, 21));
    m_formats[int(Kind::Comment)] = Format(QColor(0, 128, 0), false, true);
    m_formats[int(Kind::Number)] = Format(QColor(9, 134, 140));
    m_formats[int(Kind::Procedure)] = Format(QColor(128, 0, 128), true);
    m_formats[int(Kind::Member)] = Format(QColor(150, 80, 0));
}

QTextCharFormat ScriptHighlighter::format(Kind kind) const
{
    return m_formats[int(kind)];
}

void ScriptHighlighter::highlightBlock(const QString &text)
{
    const qsizetype n = text.size();
    bool statementStart = true;   // where "Rem" begins a comment
    bool afterDot = false;        // the name is a member: only BOT's are coloured
    QString object;               // the name before that dot
    QString previous;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == u' ' || c == u'\t') {
            ++i;
            continue;
        }
        if (c == u'\'') {
            setFormat(int(i), int(n - i), m_formats[int(Kind::Comment)]);
            return;
        }
        if (c == u'"') {   // "" inside a string is one quote; an open string ends with the line
            qsizetype j = i + 1;
            while (j < n) {
                if (text.at(j) == u'"') {
                    if (j + 1 < n && text.at(j + 1) == u'"') {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            setFormat(int(i), int(j - i), m_formats[int(Kind::String)]);
            i = j;
            statementStart = afterDot = false;
            continue;
        }
        const bool radix = c == u'&' && i + 1 < n && QStringLiteral("hHoO").contains(text.at(i + 1));
        if (c.isDigit() || radix || (c == u'.' && i + 1 < n && text.at(i + 1).isDigit() && !afterDot)) {
            const qsizetype end = NumberEnd(text, i);
            setFormat(int(i), int(end - i), m_formats[int(Kind::Number)]);
            i = end;
            statementStart = afterDot = false;
            continue;
        }
        if (IsNameStart(c)) {
            qsizetype j = i + 1;
            while (j < n && IsNamePart(text.at(j)))
                ++j;
            const QString word = text.mid(i, j - i).toLower();
            if (statementStart && word == u"rem") {
                setFormat(int(i), int(n - i), m_formats[int(Kind::Comment)]);
                return;
            }
            std::optional<Kind> kind;
            if (afterDot) {
                if (object == u"bot" && m_names.objectMembers.contains(word))
                    kind = Kind::Member;
            } else if (Keywords().contains(word)) {
                kind = Kind::Keyword;
            } else if (m_names.procedures.contains(word)) {
                kind = Kind::Procedure;
            } else if (m_names.objectMembers.contains(word) || word == u"bot") {
                kind = Kind::Member;
            }
            if (kind)
                setFormat(int(i), int(j - i), m_formats[int(*kind)]);
            // A statement may follow Then and Else on the same line.
            statementStart = !afterDot && (word == u"then" || word == u"else");
            afterDot = false;
            previous = word;
            i = j;
            continue;
        }
        afterDot = c == u'.';
        object = afterDot ? previous : QString();
        statementStart = c == u':';
        previous.clear();
        ++i;
    }
}
