#pragma once

#include <QString>
#include <QStringList>

// The two script files as the script editor reads and writes them. required.scp is a sequence
// of event procedure blocks:
//     Sub onChannelJoinEvent(szChannel, szNick)   <- header: first word "sub", holds "("
//     <empty line>
//     body lines
//     <empty line>
//     End Sub                                       <- first two words "end", "sub"
//     <empty line>
// Empty lines carry no meaning. user.scp is free-form code.
//
// Lines that lie outside every block (before the first header, or after an "End Sub" and before
// the next header, such as a Function block or a global Dim) are not shown for editing but are
// kept where they are, so that opening and saving never loses or moves the user's code.
class ScriptBlocks
{
public:
    ScriptBlocks();

    // Reads one line (without its line end) of required.scp into the blocks.
    void ParseScriptLine(const QString &line);

    // The header lines, in file order (the editor's Combo1 entries).
    const QStringList &headers() const { return m_headers; }
    // Body of place k: 1 .. headers().size(); each body line ends in CR LF.
    QString body(int place) const;
    void setBody(int place, const QString &text);   // ignored outside 1 .. headers().size()
    // Lines before the first header, each with CR LF.
    QString textBeforeFirstHeader() const { return m_bodies.value(0); }

    // The file in the block layout, with the kept outside lines in their places.
    QString toText() const;

    // Where a line of the parsed text is shown: the place of its block and the line in that body
    // (both from 1). A header, an empty line or an "End Sub" gives the nearest line of the body;
    // a line outside every block, which the editor does not show, gives place 0.
    struct LinePlace {
        int place = 0;
        int line = 0;
    };
    LinePlace placeOfLine(int fileLine) const;

private:
    QStringList m_headers;
    QStringList m_bodies;      // place 0: before the first header; place k: body of header k
    QStringList m_textAfter;   // place k: lines after block k's "End Sub" (place 0 unused)
    int m_currentProc = 0;     // the block opened last
    bool m_insideProc = false; // between a header and its "End Sub"
    int m_bodyLines = 0;       // lines in the body of the block opened last
    QList<LinePlace> m_linePlaces;   // by line of the parsed text
};

// Splits a script file's text into lines: each line without its CR LF (or LF).
QStringList SplitScriptLines(const QString &text);
ScriptBlocks ParseRequiredScript(const QString &text);

// The name of a procedure for the user: its header up to the parameters ("Sub onConnect").
QString ProcedureName(const QString &header);

// A line of a script file named as the editor's line numbers show it: "user.scp, line 4";
// "required.scp, Sub onConnect, line 2" for a line of a procedure (its line in the body, as the
// editor numbers a body); "required.scp, line 7" for a line outside every procedure. `required`
// is required.scp's text as the line numbers count it.
QString ScriptLineName(const QString &file, int fileLine, const ScriptBlocks &required);

// Editor text (LF line ends, as text widgets give it) to the files' CR LF, and back.
QString ToFileLineEnds(const QString &editorText);
QString ToEditorLineEnds(const QString &fileText);

// The whole text of a script file; a missing or unreadable file reads as empty. 8-bit text:
// UTF-8, or Latin-1 when the bytes are not valid UTF-8.
QString ReadScriptFile(const QString &path);
// Replaces the file atomically with `text` in UTF-8. On failure the old file stays, and
// `error` (when given) receives a readable reason.
bool WriteScriptFile(const QString &path, const QString &text, QString *error = nullptr);

// user.scp as the editor writes it: the user's text followed by one CR LF.
QString UserScriptText(const QString &userCode);
