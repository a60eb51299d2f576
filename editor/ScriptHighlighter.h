#pragma once

#include <QSet>
#include <QString>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class QMetaObject;

// The names the script highlighter knows besides the language's own words, all lower-cased.
struct ScriptNames {
    QSet<QString> procedures;   // the event procedures the client calls
    QSet<QString> objectMembers;   // members of BOT, which scripts also reach without "BOT."
};

// The event procedure names and the members scripts reach on an object of this class: its
// properties and its public invokable methods and slots, without QObject's own.
ScriptNames ScriptNamesOf(const QMetaObject &botClass);

// Colours the VBScript dialect in a document: keywords, strings, comments (' and Rem), numbers,
// event procedure names and BOT's members. One pass over each line and no state between lines
// (the dialect has no text that spans lines), so a long script costs one scan of each line.
class ScriptHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    enum class Kind { Keyword, String, Comment, Number, Procedure, Member };

    ScriptHighlighter(QTextDocument *document, ScriptNames names);

    QTextCharFormat format(Kind kind) const;

protected:
    void highlightBlock(const QString &text) override;

private:
    ScriptNames m_names;
    QTextCharFormat m_formats[6];
};
