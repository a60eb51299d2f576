// The script editor's colouring and its text area (line numbers, line marks, indentation).
#include "core/ClientManager.h"
#include "editor/CodeEditor.h"
#include "editor/ScriptHighlighter.h"

#include <QPlainTextDocumentLayout>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <optional>

// Test data columns need a type known to QMetaType. The macro specialises a Qt template, so it
// must stand outside any namespace and before the first use of the type.
Q_DECLARE_METATYPE(std::optional<ScriptHighlighter::Kind>)

namespace {

using Kind = ScriptHighlighter::Kind;
using MaybeKind = std::optional<Kind>;

// The kind whose colour the highlighter gave the character at `column` of the first line.
MaybeKind KindAt(const ScriptHighlighter &highlighter, const QTextDocument &document, int column)
{
    // Only the first block is looked at, so a test line must not contain a line break.
    const QTextBlock block = document.firstBlock();
    for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
        // A range covers start up to, but not including, start + length: one with start 4 and
        // length 3 covers columns 4, 5 and 6.
        if (column < range.start || column >= range.start + range.length)
            continue;
        // Colour and weight are compared together. If two kinds had the same pair, the one listed
        // first here would be returned for both.
        for (Kind kind : {Kind::Keyword, Kind::String, Kind::Comment, Kind::Number, Kind::Procedure, Kind::Member})
            if (range.format.foreground() == highlighter.format(kind).foreground()
                && range.format.fontWeight() == highlighter.format(kind).fontWeight())
                return kind;
    }
    // Reached for a character without any format, and also when its format matches none of the six
    // kinds.
    return std::nullopt;
}

} // namespace

class TestScriptHighlighter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void colours_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("word");   // the first place of this text in the line
        QTest::addColumn<MaybeKind>("kind");
        // An empty optional is the expected value for text that must stay uncoloured.
        const MaybeKind none;
        QTest::newRow("keyword") << "If x Then Exit Sub" << "Then" << MaybeKind(Kind::Keyword);
        QTest::newRow("keyword in any case") << "eLsEiF y" << "eLsEiF" << MaybeKind(Kind::Keyword);
        QTest::newRow("plain name") << "counter = 1" << "counter" << none;
        QTest::newRow("quote comment") << "x = 1 ' If Then" << "Then" << MaybeKind(Kind::Comment);
        QTest::newRow("Rem comment") << "Rem If Then" << "Then" << MaybeKind(Kind::Comment);
        QTest::newRow("Rem after a colon") << "x = 1: rem note" << "note" << MaybeKind(Kind::Comment);
        QTest::newRow("Rem after Then") << "If x Then Rem note" << "note" << MaybeKind(Kind::Comment);
        QTest::newRow("a name starting with rem") << "remaining = 2" << "remaining" << none;
        // Rem starts a comment only where a statement can start: at the start of the line, after a
        // colon or after Then, as in the rows above.
        QTest::newRow("Rem inside an expression is a name") << "x = Rem" << "Rem" << none;
        QTest::newRow("string") << "s = \"If then\"" << "then" << MaybeKind(Kind::String);
        // The word is the s after the apostrophe together with the closing quote, so this row
        // checks that the apostrophe starts no comment and that the delimiter has the string's
        // colour.
        QTest::newRow("quote inside a string") << "s = \"it's\" & t" << "s\"" << MaybeKind(Kind::String);
        QTest::newRow("after a string with a quote") << "s = \"it's\" & tail" << "tail" << none;
        QTest::newRow("doubled quotes") << "s = \"say \"\"If\"\" now\"" << "now" << MaybeKind(Kind::String);
        QTest::newRow("comment after a string") << "s = \"a\" ' Then" << "Then" << MaybeKind(Kind::Comment);
        // A string without a closing quote runs to the end of the line, so the If in it is not
        // taken as a keyword.
        QTest::newRow("open string ends with the line") << "s = \"no end If" << "If" << MaybeKind(Kind::String);
        QTest::newRow("whole number") << "x = 42" << "42" << MaybeKind(Kind::Number);
        // The sign belongs to the number only as part of the exponent; the word "E-3" makes the
        // test check the minus as well.
        QTest::newRow("fraction and exponent") << "x = 1.5E-3 + y" << "E-3" << MaybeKind(Kind::Number);
        // The closing & is part of the hex number and not the joining operator.
        QTest::newRow("hex") << "x = &HFF&" << "FF&" << MaybeKind(Kind::Number);
        // The first "1" in the line is the one in x1, so the search does not land on a real
        // number.
        QTest::newRow("digits in a name") << "x1 = 2" << "1" << none;
        QTest::newRow("event procedure") << "Sub onChannelJoinEvent(szChannel, szNick)" << "onChannelJoinEvent"
                                         << MaybeKind(Kind::Procedure);
        QTest::newRow("BOT member") << "BOT.SendFromScriptToWindow w, t" << "SendFromScriptToWindow"
                                    << MaybeKind(Kind::Member);
        QTest::newRow("BOT itself") << "BOT.Send t" << "BOT" << MaybeKind(Kind::Member);
        // The client's members can be used without "BOT." in front and are coloured the same way.
        QTest::newRow("BOT member as a global name") << "Send \"PRIVMSG x\"" << "Send" << MaybeKind(Kind::Member);
        QTest::newRow("BOT property") << "If NickName = n Then" << "NickName" << MaybeKind(Kind::Member);
        // After the dot of any object but BOT, a name stays plain even if it equals a BOT member;
        // the next row shows the same for a keyword.
        QTest::newRow("another object's member") << "w.Send t" << "Send" << none;
        QTest::newRow("keyword as another object's member") << "x.Next = 1" << "Next" << none;
    }
    void colours()
    {
        QFETCH(QString, line);
        QFETCH(QString, word);
        QFETCH(MaybeKind, kind);
        QTextDocument document;
        ScriptHighlighter highlighter(&document, ScriptNamesOf(ClientManager::staticMetaObject));
        document.setPlainText(line);
        // Colours the document at once. The test never returns to the event loop, so it must not
        // depend on a delayed pass.
        highlighter.rehighlight();
        const int column = int(line.indexOf(word));
        // A word that is missing from its line would give -1 and make the loop below check the
        // wrong columns, so a mistyped row fails here.
        QVERIFY(column >= 0);
        // Every character of the word must have the kind; a word coloured only in part fails.
        for (int i = column; i < column + word.size(); ++i)
            QCOMPARE(KindAt(highlighter, document, i), kind);
    }

    void botMembersComeFromTheClientClass()
    {
        // The names are read from the class's meta-object, so they follow the class without a list
        // kept by hand. They are stored in lower case, which is why the lists below are too.
        const ScriptNames names = ScriptNamesOf(ClientManager::staticMetaObject);
        for (const char *member : {"send", "sendfromscripttowindow", "nickname", "pingreply", "resetscriptengine",
                                   "processusercommands", "dccsendfile", "dccsendchat"})
            QVERIFY2(names.objectMembers.contains(QLatin1String(member)), member);
        // QObject's own members, the client's signals and the C++ names of members scripts
        // know by other names are nothing a script can call.
        for (const char *notMember : {"deletelater", "objectname", "onconnect", "destroyed", "scriptprocessusercommands"})
            QVERIFY2(!names.objectMembers.contains(QLatin1String(notMember)), notMember);
        // The event procedures are kept apart from the members. The shipped example in
        // tst_script_files.cpp is expected to have ten procedures as well.
        QCOMPARE(names.procedures.size(), 10);
    }

    void lineNumberMarginGrowsWithTheLines()
    {
        CodeEditor editor;
        editor.resize(400, 300);
        editor.show();
        // The viewport's position is only meaningful once the window is shown and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.setPlainText(QStringLiteral("a\nb\nc"));
        const int shortWidth = editor.marginWidth();
        QVERIFY(editor.viewport()->x() >= shortWidth);   // the text starts right of the margin
        QString many;
        for (int i = 0; i < 12000; ++i)
            many += QStringLiteral("x = %1\n").arg(i);
        editor.setPlainText(many);
        QVERIFY(editor.marginWidth() > shortWidth);   // five digits need more room than three
        // Growing the margin is not enough: the text area must have moved right with it, or the
        // numbers would cover the text.
        QVERIFY(editor.viewport()->x() >= editor.marginWidth());
    }

    void currentAndErrorLinesAreMarked()
    {
        CodeEditor editor;
        QTextDocument marked;
        // QPlainTextEdit works only with a document that has a QPlainTextDocumentLayout. The
        // layout must be in place before the document is shown, and the document owns it.
        marked.setDocumentLayout(new QPlainTextDocumentLayout(&marked));
        editor.showDocument(&marked);
        editor.setPlainText(QStringLiteral("one\ntwo\nthree\nfour"));
        editor.goToLine(3);
        QCOMPARE(editor.currentLine(), 3);
        QList<QTextEdit::ExtraSelection> marks = editor.extraSelections();
        QCOMPARE(marks.size(), 1);
        QCOMPARE(marks.first().cursor.blockNumber(), 2);
        QVERIFY(marks.first().format.property(QTextFormat::FullWidthSelection).toBool());

        editor.markErrorLine(2);
        // Marking an error also moves the cursor to that line.
        QCOMPARE(editor.currentLine(), 2);
        QCOMPARE(editor.markedErrorLine(), 2);
        // The mark keeps to its line when a line is added above it, and the cursor moves on alone.
        QTextCursor(editor.document()).insertText(QStringLiteral("zero\n"));
        QCOMPARE(editor.markedErrorLine(), 3);
        editor.goToLine(1);
        marks = editor.extraSelections();
        QCOMPARE(marks.size(), 2);
        QCOMPARE(marks.last().cursor.blockNumber(), 2);
        QVERIFY(marks.last().format.background() != marks.first().format.background());

        // Another document has no mark; the marked one brings its mark back.
        QTextDocument other;
        other.setDocumentLayout(new QPlainTextDocumentLayout(&other));
        editor.showDocument(&other);
        QCOMPARE(editor.markedErrorLine(), 0);
        editor.showDocument(&marked);
        QCOMPARE(editor.markedErrorLine(), 3);
        editor.markErrorLine(0);
        QCOMPARE(editor.markedErrorLine(), 0);
    }

    void returnKeepsTheIndentation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");   // -1: the end
        QTest::addColumn<QString>("after");
        QTest::newRow("blanks") << "    x = 1" << -1 << "    x = 1\n    ";
        QTest::newRow("tabs and blanks") << "\t  If x Then" << -1 << "\t  If x Then\n\t  ";
        QTest::newRow("no indentation") << "x = 1" << -1 << "x = 1\n";
        // Position 3 lies between a and b, so b moves down behind a copy of the two blanks.
        QTest::newRow("in the middle of a line") << "  ab" << 3 << "  a\n  b";
        // Only the indentation left of the cursor is copied. Two blanks are added to the two that
        // move down, so x keeps its column; copying all four would push it to column 6.
        QTest::newRow("inside the indentation") << "    x" << 2 << "  \n    x";
    }
    void returnKeepsTheIndentation()
    {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(QString, after);
        CodeEditor editor;
        // Setting the text clears the undo history, so the key press below is the first thing that
        // can be undone.
        editor.setPlainText(text);
        QTextCursor place(editor.document());
        place.setPosition(cursor < 0 ? int(text.size()) : cursor);
        editor.setTextCursor(place);
        // A real key event is sent because the indentation is added by the editor's key handling;
        // inserting a line break through a cursor would bypass it.
        QTest::keyClick(&editor, Qt::Key_Return);
        QCOMPARE(editor.toPlainText(), after);
        // One undo step takes the line break and its indentation back together.
        editor.document()->undo();
        QCOMPARE(editor.toPlainText(), text);
    }
};

// CodeEditor is a widget, so this needs the full QApplication that QTEST_MAIN creates here.
QTEST_MAIN(TestScriptHighlighter)
#include "tst_script_highlighter.moc"
