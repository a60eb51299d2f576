/*
 * Pins down the edge cases of small free functions: taking tokens off a text, file names from
 * paths, IPv4 addresses as numbers, nick comparison, palette colours and byte decoding. Nearly
 * every test is a table whose rows state input and exact result, including malformed input, so a
 * changed row means changed behaviour for callers. PopToken() differs from the other text
 * functions here in that it alters its argument, and its loop test shows how callers detect the
 * end. The address functions are also run back to back.
 */
#include "text/Common.h"
#include "text/Palette.h"
#include "text/TextDecoding.h"

#include <QTest>

class TestTextHelpers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void popToken_data();
    void popToken();
    void popTokenLoop_data();
    void popTokenLoop();
    void countTokens_data();
    void countTokens();
    void fileNameOf_data();
    void fileNameOf();
    void numberToDotted_data();
    void numberToDotted();
    void dottedToNumber_data();
    void dottedToNumber();
    void addressRoundTrip();
    void nickKeyMatches_data();
    void nickKeyMatches();
    void palette_data();
    void palette();
    void decoding_data();
    void decoding();
};

void TestTextHelpers::popToken_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("rest");
    QTest::newRow("first word") << "a b c" << " " << "a" << "b c";
    QTest::newRow("leading blank") << " a" << " " << "" << "a";
    // With no separator left the token is the whole text, and the text is not emptied. That
    // equality of token and rest is what ends the callers' loop.
    QTest::newRow("no separator") << "abc" << " " << "abc" << "abc";
    QTest::newRow("empty text") << "" << " " << "" << "";
    QTest::newRow("two in a row") << "a  b" << " " << "a" << " b";
    QTest::newRow("case-sensitive") << "aXbxc" << "x" << "aXb" << "c";
    // QString(QChar(0)) is a string of one NUL character, not an empty string, so the text really
    // is cut there.
    QTest::newRow("nul pieces") << (QStringLiteral("dir") + QChar(0) + QStringLiteral("f1")) << QString(QChar(0))
                                << "dir" << "f1";
    // An empty separator is treated as one that does not occur.
    QTest::newRow("empty separator") << "a b" << "" << "a b" << "a b";
    QTest::newRow("long separator") << "a::b::c" << "::" << "a" << "b::c";
}

void TestTextHelpers::popToken()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(QString, token);
    QFETCH(QString, rest);
    // This comparison has to come first: the call shortens `text`, which the next line then
    // checks.
    QCOMPARE(PopToken(text, separator), token);
    QCOMPARE(text, rest);
}

void TestTextHelpers::popTokenLoop_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("tokens");
    QTest::newRow("two words") << "a b" << QStringList{"a", "b"};
    // The blank at the end leaves an empty rest, which differs from "b", so one more, empty token
    // is taken.
    QTest::newRow("trailing blank") << "a b " << QStringList{"a", "b", ""};
    QTest::newRow("one word") << "abc" << QStringList{"abc"};
    // The starting token already equals the empty text, so the loop body never runs.
    QTest::newRow("empty text") << "" << QStringList{};
    QTest::newRow("double blank") << "a  b" << QStringList{"a", "", "b"};
}

// The callers' idiom: start with an empty token, take tokens while the token differs from the rest.
void TestTextHelpers::popTokenLoop()
{
    QFETCH(QString, text);
    QFETCH(QStringList, tokens);
    QStringList taken;
    QString token;
    // Traced for "a b": the first pass takes "a" and leaves "b", the second takes "b" and leaves
    // "b", and the loop ends. The size condition stops a loop that would never end after one token
    // too many, so the comparison fails instead of hanging.
    while (token != text && taken.size() <= tokens.size()) {
        token = PopToken(text, QStringLiteral(" "));
        taken.append(token);
    }
    QCOMPARE(taken, tokens);
}

void TestTextHelpers::countTokens_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<int>("count");
    // The count is the number of separators plus one, so an empty text has one token here although
    // the loop above takes none from it.
    QTest::newRow("empty") << "" << " " << 1;
    QTest::newRow("two words") << "a b" << " " << 2;
    QTest::newRow("two blanks") << "a  b" << " " << 3;
    QTest::newRow("only separators") << "   " << " " << 4;
    QTest::newRow("other separator") << "a,b,c" << "," << 3;
    QTest::newRow("empty separator") << "a b" << "" << 1;
}

void TestTextHelpers::countTokens()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(int, count);
    QCOMPARE(CountTokens(text, separator), count);
}

void TestTextHelpers::fileNameOf_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("windows path") << "C:\\files\\song.wav" << "song.wav";
    QTest::newRow("trailing blanks") << "song.wav  " << "song.wav";
    QTest::newRow("ends in backslash") << "C:\\files\\" << "";
    QTest::newRow("unix path") << "/home/me/Downloads/song.wav" << "song.wav";
    QTest::newRow("ends in slash") << "/home/me/" << "";
    // Both kinds of slash separate, and whichever comes last in the path decides.
    QTest::newRow("mixed, last wins") << "a/b\\c.txt" << "c.txt";
    // Blanks at the end are not part of a name, so nothing is left after the backslash.
    QTest::newRow("blank after separator") << "dir\\ " << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("inner blanks kept") << "dir/my song.wav" << "my song.wav";
}

void TestTextHelpers::fileNameOf()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(FileNameOf(path), name);
}

void TestTextHelpers::numberToDotted_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("dotted");
    // 192 * 16777216 + 168 * 65536 + 1 * 256 + 1 = 3232235777.
    QTest::newRow("private") << "3232235777" << "192.168.1.1";
    QTest::newRow("1.2.3.4") << "16909060" << "1.2.3.4";
    QTest::newRow("loopback") << "2130706433" << "127.0.0.1";
    QTest::newRow("zero") << "0" << "0.0.0.0";
    QTest::newRow("all ones") << "4294967295" << "255.255.255.255";
    // The first part is not limited to a byte: 4294967296 is 256 * 16777216, so it shows as 256.
    // The other three parts stay within 0 to 255.
    QTest::newRow("one beyond") << "4294967296" << "256.0.0.0";
    // The same rule for a negative number: the first part keeps the sign, and the lower three
    // bytes are all ones.
    QTest::newRow("minus one") << "-1" << "-1.255.255.255";
    QTest::newRow("blanks around") << " 16909060 " << "1.2.3.4";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("word") << "localhost" << "";
    // Apart from blanks around it, the text must be one whole decimal number that fits 64 bits;
    // anything else gives an empty result.
    QTest::newRow("dotted already") << "1.2.3.4" << "";
    QTest::newRow("fraction") << "1.5" << "";
    QTest::newRow("digits then text") << "123abc" << "";
    QTest::newRow("hex") << "0x7f000001" << "";
    QTest::newRow("sign only") << "-" << "";
    QTest::newRow("too large for 64 bits") << "99999999999999999999999" << "";
}

void TestTextHelpers::numberToDotted()
{
    QFETCH(QString, number);
    QFETCH(QString, dotted);
    QCOMPARE(NumberToDotted(number), dotted);
}

void TestTextHelpers::dottedToNumber_data()
{
    QTest::addColumn<QString>("dotted");
    QTest::addColumn<QString>("number");
    QTest::newRow("private") << "192.168.1.1" << "3232235777";
    QTest::newRow("ten") << "10.0.0.1" << "167772161";
    QTest::newRow("three parts") << "1.2.3" << "16909056";
    QTest::newRow("five parts") << "1.2.3.4.5" << "16909060";
    QTest::newRow("all ones") << "255.255.255.255" << "4294967295";
    // Text without digits counts as zero, so the result is "0"; an empty result is kept for parts
    // out of range.
    QTest::newRow("empty") << "" << "0";
    // The empty part is a zero in its own place: 16777216 + 0 + 768 + 4 = 16777988.
    QTest::newRow("empty part") << "1..3.4" << "16777988";
    QTest::newRow("blanks skipped") << " 1. 2 .3 . 4" << "16909060";
    // Each part is read up to its first character that is not a digit.
    QTest::newRow("leading digits") << "1a.2b.3c.4d" << "16909060";
    QTest::newRow("no digits") << "a.b.c.d" << "0";
    // One part above 255 rejects the whole address instead of spilling into its neighbour.
    QTest::newRow("part above 255") << "256.0.0.1" << "";
    QTest::newRow("last part above 255") << "1.2.3.1000" << "";
    QTest::newRow("huge part") << "1.99999999999999999999.3.4" << "";
    // Parts after the fourth are dropped before the range check, so 999 does no harm.
    QTest::newRow("ignored fifth part above 255") << "1.2.3.4.999" << "16909060";
}

void TestTextHelpers::dottedToNumber()
{
    QFETCH(QString, dotted);
    QFETCH(QString, number);
    QCOMPARE(DottedToNumber(dotted), number);
}

void TestTextHelpers::addressRoundTrip()
{
    for (const char *dotted : {"0.0.0.0", "1.2.3.4", "127.0.0.1", "128.0.0.0", "255.255.255.255", "10.20.30.40"}) {
        const QString text = QString::fromLatin1(dotted);
        QCOMPARE(NumberToDotted(DottedToNumber(text)), text);
    }
}

void TestTextHelpers::nickKeyMatches_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("nick");
    QTest::addColumn<bool>("matches");
    QTest::newRow("case differs") << "Bob" << "bOB" << true;
    QTest::newRow("same") << "bob" << "bob" << true;
    QTest::newRow("other nick") << "Bob" << "Bobby" << false;
    // IRC servers may treat brackets and braces as the same letters in two cases; this comparison
    // does not.
    QTest::newRow("no irc case mapping") << "nick[a]" << "nick{a}" << false;
    QTest::newRow("prefix is not part of the key") << "Bob" << "@Bob" << false;
    // Case folding goes beyond ASCII.
    QTest::newRow("non-ascii letters") << QString::fromUtf8("Jürgen") << QString::fromUtf8("JÜRGEN") << true;
}

void TestTextHelpers::nickKeyMatches()
{
    QFETCH(QString, key);
    QFETCH(QString, nick);
    QFETCH(bool, matches);
    QCOMPARE(NickKeyMatches(key, nick), matches);
}

void TestTextHelpers::palette_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("white") << 0 << QColor(255, 255, 255);
    QTest::newRow("black") << 1 << QColor(0, 0, 0);
    QTest::newRow("navy") << 2 << QColor(0, 0, 127);
    QTest::newRow("red, the error colour") << 4 << QColor(255, 0, 0);
    QTest::newRow("maroon") << 5 << QColor(127, 0, 0);
    QTest::newRow("blue") << 12 << QColor(0, 0, 252);
    QTest::newRow("light grey") << 15 << QColor(210, 210, 210);
    // Indexes 0 to 15 are the palette; a value on either side of that range gives black.
    QTest::newRow("beyond the palette, not the extended colour 16") << 16 << QColor(0, 0, 0);
    QTest::newRow("negative") << -1 << QColor(0, 0, 0);
    QTest::newRow("far beyond") << 32767 << QColor(0, 0, 0);
}

void TestTextHelpers::palette()
{
    QFETCH(int, index);
    QFETCH(QColor, colour);
    QCOMPARE(PaletteColour(index), colour);
}

void TestTextHelpers::decoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("ascii") << QByteArray("abc") << "abc" << true;
    QTest::newRow("utf-8") << QByteArray("gr\xC3\xBC\xC3\x9F") << QString::fromUtf8("grüß") << true;
    // FC and DF do not form valid UTF-8, so the bytes are read as Latin-1 and the flag reports it.
    QTest::newRow("latin-1") << QByteArray("gr\xFC\xDF") << QString::fromUtf8("grüß") << false;
    QTest::newRow("bom dropped") << QByteArray("\xEF\xBB\xBFx") << "x" << true;
    // C3 opens a two-byte sequence that never ends. One such fault sends the whole text to
    // Latin-1, where C3 is the letter Ã.
    QTest::newRow("truncated sequence") << QByteArray("a\xC3") << QString::fromUtf8("aÃ") << false;
}

void TestTextHelpers::decoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, utf8);
    // Starts out as the opposite of the expected value, so the last check fails if the function
    // does not write the flag.
    bool wasUtf8 = !utf8;
    QCOMPARE(DecodeUtf8OrLatin1(bytes, &wasUtf8), text);
    QCOMPARE(wasUtf8, utf8);
}

// Creates a core application without a GUI, which is enough because QColor values need no GUI
// application.
QTEST_GUILESS_MAIN(TestTextHelpers)
#include "tst_text_helpers.moc"
