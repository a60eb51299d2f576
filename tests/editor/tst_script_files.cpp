// How the script editor reads required.scp into procedure blocks and writes it back.
#include "editor/ScriptFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Test texts are written with "\n"; the files use CR LF.
QString crlf(const char *text)
{
    // Each "\n" becomes "\r\n", so the literal must hold plain "\n" only; a "\r\n" passed in would
    // come out with two CRs.
    return QString::fromUtf8(text).replace(u'\n', QStringLiteral("\r\n"));
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data runs first, and the slot of the
// same name without the ending is then run once per row.
class TestScriptFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void linesAreNamedAsTheEditorNumbersThem_data();
    void linesAreNamedAsTheEditorNumbersThem();
    void roundTrip_data();
    void roundTrip();
    void bodiesAndHeaders();
    void moreThanSixteenHeadersAreKept();
    void editedBodyIsWrittenInBlockLayout();
    void lineEndConversion();
    void missingFileReadsEmpty();
    void writeFailureKeepsOldFile();
    void latin1FileIsDecoded();
    void exampleScriptIsInBlockLayout();
};

void TestScriptFiles::roundTrip_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("saved");

    // In block layout one blank line follows the header, one stands before End Sub and one after
    // it. The second procedure has an empty body, so its two blank lines meet.
    const QString layout = crlf("Sub onChannelJoinEvent(szChannel, szNick)\n\n"
                                "  Send \"x\"\n  y = 1\n\nEnd Sub\n\n"
                                "Sub onChannelPartEvent(szChannel, szNick)\n\n\nEnd Sub\n\n");
    QTest::newRow("block layout is stable") << layout << layout;
    // Lines that are empty or hold only blanks are dropped from a body. The closing line is
    // rewritten as "End Sub", while the header keeps its own case.
    QTest::newRow("empty lines and case of End Sub are normalised")
        << crlf("sub onA(x)\n   \na\n\n\nb\nEND SUB\n")
        << crlf("sub onA(x)\n\na\nb\n\nEnd Sub\n\n");
    QTest::newRow("text before the first header is kept in front")
        << crlf("Option Explicit\nDim greeted\nSub onA(x)\na\nEnd Sub\n")
        << crlf("Option Explicit\nDim greeted\n\nSub onA(x)\n\na\n\nEnd Sub\n\n");
    QTest::newRow("text between blocks stays between them")
        << crlf("Sub onA(x)\na\nEnd Sub\nDim counter\nSub onB(y)\nb\nEnd Sub\n")
        << crlf("Sub onA(x)\n\na\n\nEnd Sub\n\nDim counter\n\nSub onB(y)\n\nb\n\nEnd Sub\n\n");
    // The Function gets no blank line after its header or before its end, as a Sub would; its text
    // is copied and one blank line follows it.
    QTest::newRow("a Function block stays outside the procedures")
        << crlf("Sub onA(x)\na\nEnd Sub\nFunction Twice(n)\nTwice = n * 2\nEnd Function\n")
        << crlf("Sub onA(x)\n\na\n\nEnd Sub\n\nFunction Twice(n)\nTwice = n * 2\nEnd Function\n\n");
    // The End Sub of Helper closes no block here, because the line that opened it was not taken as
    // a header. All three lines stay together as text between blocks.
    QTest::newRow("a Sub without parentheses outside a block is kept whole")
        << crlf("Sub onA(x)\na\nEnd Sub\nSub Helper\nh\nEnd Sub\n")
        << crlf("Sub onA(x)\n\na\n\nEnd Sub\n\nSub Helper\nh\nEnd Sub\n\n");
    // Here the single End Sub closes onA, since "Sub Helper" was read as a line of its body and
    // opened nothing.
    QTest::newRow("a header without parentheses inside a block is body text")
        << crlf("Sub onA(x)\nSub Helper\nEnd Sub\n")
        << crlf("Sub onA(x)\n\nSub Helper\n\nEnd Sub\n\n");
    // Without a header, only one line end is added after the text. The second round in roundTrip()
    // shows that it does not grow by another on each save.
    QTest::newRow("no header: the file is kept as it was")
        << crlf("Dim a\nFunction F()\nEnd Function\n")
        << crlf("Dim a\nFunction F()\nEnd Function\n\n");
    // Header and body keep their indentation, but End Sub is written at the start of its line.
    QTest::newRow("indented End Sub closes its block")
        << crlf("  Sub onA(x)\n    a\n  End Sub\n")
        << crlf("  Sub onA(x)\n\n    a\n\nEnd Sub\n\n");
    // The last line also has no line end at all, so End Sub must be recognised at the very end of
    // the text.
    QTest::newRow("LF line ends become CR LF")
        << QStringLiteral("Sub onA(x)\na\nEnd Sub")
        << crlf("Sub onA(x)\n\na\n\nEnd Sub\n\n");
    // Empty text gets no closing blank line, unlike the row without a header.
    QTest::newRow("empty file") << QString() << QString();
}

void TestScriptFiles::roundTrip()
{
    QFETCH(QString, file);
    QFETCH(QString, saved);
    const QString once = ParseRequiredScript(file).toText();
    QCOMPARE(once, saved);
    // Loading what was saved and saving again changes nothing.
    QCOMPARE(ParseRequiredScript(once).toText(), saved);
}

void TestScriptFiles::bodiesAndHeaders()
{
    // The second header has a blank before its parenthesis and both "sub" lines are in lower case;
    // it still counts as a header and is returned as written.
    const ScriptBlocks blocks = ParseRequiredScript(
        crlf("Dim a\nSub onA(x)\n\tfirst\nEnd Sub\nDim between\nsub onB (y, z)\nEnd sub\n"));
    QCOMPARE(blocks.headers(), QStringList({"Sub onA(x)", "sub onB (y, z)"}));
    QCOMPARE(blocks.textBeforeFirstHeader(), crlf("Dim a\n"));
    QCOMPARE(blocks.body(1), crlf("\tfirst\n"));   // text between blocks is not shown
    // Procedures count from 1. Body 2 exists but has no lines, while 0 and 3 below are out of
    // range; all three give an empty string, so a caller cannot tell them apart by the result.
    QCOMPARE(blocks.body(2), QString());
    QCOMPARE(blocks.body(0), QString());
    QCOMPARE(blocks.body(3), QString());
}

void TestScriptFiles::moreThanSixteenHeadersAreKept()
{
    QString file;
    // arg() replaces both places of %1 in one call, so procedure 7 is p7 with the body "x = 7".
    // Each body can thus be matched to its header by number.
    for (int k = 1; k <= 20; ++k)
        file += crlf("Sub p%1()\nx = %1\nEnd Sub\n").arg(k);
    const ScriptBlocks blocks = ParseRequiredScript(file);
    QCOMPARE(blocks.headers().size(), 20);
    QCOMPARE(blocks.body(20), crlf("x = 20\n"));
    QVERIFY(blocks.toText().contains(crlf("Sub p20()\n\nx = 20\n\nEnd Sub\n\n")));
}

void TestScriptFiles::editedBodyIsWrittenInBlockLayout()
{
    ScriptBlocks blocks = ParseRequiredScript(crlf("Sub onA(x)\nold\nEnd Sub\nSub onB()\nEnd Sub\n"));
    // This body has no line end after "second". The writer adds one line end before End Sub, which
    // here only finishes the last line, so no blank line appears; a body that ends with CR LF gets
    // the blank line.
    blocks.setBody(1, crlf("new line\nsecond"));
    blocks.setBody(2, QString());
    // There are two procedures, so index 3 is past the end and must change nothing.
    blocks.setBody(3, QStringLiteral("ignored"));
    QCOMPARE(blocks.toText(), crlf("Sub onA(x)\n\nnew line\nsecond\nEnd Sub\n\n"
                                   "Sub onB()\n\n\nEnd Sub\n\n"));
}

void TestScriptFiles::lineEndConversion()
{
    QCOMPARE(ToEditorLineEnds(crlf("a\nb\n")), QStringLiteral("a\nb\n"));
    QCOMPARE(ToFileLineEnds(QStringLiteral("a\nb\n")), crlf("a\nb\n"));
    // An existing CR LF must stay one line end. Replacing each LF blindly would turn it into CR CR
    // LF.
    QCOMPARE(ToFileLineEnds(crlf("mixed\n") + "lf\n"), crlf("mixed\nlf\n"));
    // One more line end is added even though the text already ends with one.
    QCOMPARE(UserScriptText(crlf("x = 1\n")), crlf("x = 1\n\n"));
}

void TestScriptFiles::missingFileReadsEmpty()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A missing file is no error for the reader. QCOMPARE treats null and empty strings as equal,
    // so this does not say which of the two comes back.
    QCOMPARE(ReadScriptFile(dir.filePath("required.scp")), QString());
}

void TestScriptFiles::writeFailureKeepsOldFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("required.scp");
    // The reason argument may be left out, as here; the failing calls below pass a string to
    // receive it.
    QVERIFY(WriteScriptFile(path, QStringLiteral("old")));
    QCOMPARE(ReadScriptFile(path), QStringLiteral("old"));

    // A folder in the way of the file: the write must fail and say why.
    QString reason;
    // The folder "missing" was never created, so the file cannot be opened for writing there.
    QVERIFY(!WriteScriptFile(dir.filePath("missing/user.scp"), QStringLiteral("x"), &reason));
    QVERIFY(!reason.isEmpty());
    QVERIFY(QDir(dir.path()).mkdir("busy.scp"));
    QVERIFY(!WriteScriptFile(dir.filePath("busy.scp"), QStringLiteral("x"), &reason));
    QCOMPARE(ReadScriptFile(path), QStringLiteral("old"));
}

void TestScriptFiles::latin1FileIsDecoded()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath("user.scp"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The bytes fc and df are ü and ß in Latin-1 but are not valid UTF-8, so the reader has to
    // fall back to Latin-1 to give the expected text.
    file.write("MsgBox \"gr\xfc\xdf\"\r\n");
    // Closing flushes the buffered bytes to disk; before that the reader could find the file still
    // empty.
    file.close();
    QCOMPARE(ReadScriptFile(file.fileName()), QString::fromUtf8("MsgBox \"grüß\"\r\n"));
}

void TestScriptFiles::exampleScriptIsInBlockLayout()
{
    // The editor opens and saves the shipped example without changing a byte.
    const QString example = ReadScriptFile(QStringLiteral(TARVEX_EXAMPLES "/required.scp"));
    const ScriptBlocks blocks = ParseRequiredScript(example);
    // The count also guards the next check: a file that is not found reads as empty text, and
    // empty text survives the round trip unchanged.
    QCOMPARE(blocks.headers().size(), 10);
    QCOMPARE(blocks.toText(), example);
}

void TestScriptFiles::linesAreNamedAsTheEditorNumbersThem_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("name");
    // Lines 1..: a Dim outside, then two procedures with a blank line after each header.
    QTest::newRow("user code: the file's line") << "user.scp" << 4 << "user.scp, line 4";
    QTest::newRow("first line of a body") << "required.scp" << 4 << "required.scp, Sub onConnect, line 1";
    QTest::newRow("second procedure") << "required.scp" << 11 << "required.scp, Sub onQuit, line 2";
    QTest::newRow("outside every procedure") << "required.scp" << 1 << "required.scp, line 1";
}

void TestScriptFiles::linesAreNamedAsTheEditorNumbersThem()
{
    QFETCH(QString, file);
    QFETCH(int, line);
    QFETCH(QString, name);
    const ScriptBlocks required = ParseRequiredScript(QStringLiteral(
        "Dim g\r\nSub onConnect(szHost)\r\n\r\nx = 1\r\n\r\nEnd Sub\r\n\r\nSub onQuit()\r\n\r\ny = 1\r\nz = 2\r\n\r\nEnd Sub\r\n"));
    // The blocks are passed for user.scp too, but its row expects the plain file line, so the file
    // name decides whether they are used.
    QCOMPARE(ScriptLineName(file, line, required), name);
}

QTEST_GUILESS_MAIN(TestScriptFiles)
#include "tst_script_files.moc"
