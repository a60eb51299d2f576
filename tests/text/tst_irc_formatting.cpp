/*
 * Checks two steps a line passes through: formatting codes turned into plain text with style runs,
 * and links found in plain text. A run gives the place where a style begins and holds until the
 * next run; text before the first run has the default style. Tables give the single cases. Two
 * wider tests add to them: one tries characters at every place of a line, the other compares the
 * link search with a regular expression on random lines.
 */
#include "text/IrcFormatting.h"
#include "text/TextLinks.h"

#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

Q_DECLARE_METATYPE(QList<StyleRun>)
Q_DECLARE_METATYPE(QList<TextLink>)

namespace {
// Colours are 0xAARRGGBB with full alpha, so none of them is 0. That leaves 0 free to mean the
// default colour in a run, distinct from black, which is 0xFF000000.
constexpr quint32 Red = 0xFFFF0000, Navy = 0xFF00007F, LightGreen = 0xFF00FC00, White = 0xFFFFFFFF;

StyleRun Run(int start, quint32 foreground = 0, quint32 background = 0, quint8 flags = 0)
{
    return {start, foreground, background, flags};
}

// Writes all four members of each run, so equal strings mean equal runs, and a failed comparison
// prints the runs in readable form.
QString Describe(const QList<StyleRun> &runs)
{
    QStringList parts;
    for (const StyleRun &run : runs)
        parts << QStringLiteral("%1:%2/%3/%4").arg(run.start).arg(run.foreground, 0, 16).arg(run.background, 0, 16).arg(run.flags);
    return parts.join(u' ');
}
} // namespace

// Formatting codes to plain text and runs, and links found in plain text.
class TestIrcFormatting : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<StyleRun>>("runs");

        QTest::newRow("plain") << "hello" << "hello" << QList<StyleRun>{};
        // The literals are split because a \x escape takes every hex digit that follows; "\x02b"
        // would be one character, not a code and a letter.
        QTest::newRow("bold on and off") << "a\x02" "b\x02" "c" << "abc" << QList{Run(1, 0, 0, StyleBold), Run(2)};
        // The code that ends one style and the code that starts the next stand at the same place
        // in the text, so they give one run there and not two.
        QTest::newRow("every style toggles")
            << "\x1Di\x1D\x1Fu\x1F\x1Es\x1E\x11m\x11\x16r" << "iusmr"
            << QList{Run(0, 0, 0, StyleItalic), Run(1, 0, 0, StyleUnderline), Run(2, 0, 0, StyleStrikethrough),
                     Run(3, 0, 0, StyleMonospace), Run(4, 0, 0, StyleReverse)};
        QTest::newRow("reset ends everything") << "\x02\x03" "4b\x0Fn" << "bn" << QList{Run(0, Red, 0, StyleBold), Run(1)};
        QTest::newRow("foreground") << "\x03" "04red" << "red" << QList{Run(0, Red)};
        QTest::newRow("foreground and background") << "\x03" "4,02x" << "x" << QList{Run(0, Red, Navy)};
        // The code takes 04; 1234 remains as text although it consists of digits.
        QTest::newRow("at most two digits") << "\x03" "041234" << "1234" << QList{Run(0, Red)};
        // The comma belongs to the code only if a digit follows; otherwise it shows.
        QTest::newRow("comma without a digit is text") << "\x03" "4,x" << ",x" << QList{Run(0, Red)};
        QTest::newRow("extended colour") << "\x03" "40x\x03" "98y" << "xy" << QList{Run(0, 0xFFB50000), Run(1, White)};
        QTest::newRow("99 is the default") << "\x03" "04a\x03" "99b" << "ab" << QList{Run(0, Red), Run(1)};
        // A code without digits clears the foreground and the background, while the next row shows
        // that a code with only a foreground leaves the background alone.
        QTest::newRow("bare colour code resets both") << "\x03" "4,2a\x03" "b" << "ab" << QList{Run(0, Red, Navy), Run(1)};
        QTest::newRow("new foreground keeps the background")
            << "\x03" "4,2a\x03" "9b" << "ab" << QList{Run(0, Red, Navy), Run(1, LightGreen, Navy)};
        QTest::newRow("hex foreground") << "\x04" "FF8800x" << "x" << QList{Run(0, 0xFFFF8800)};
        QTest::newRow("hex both") << "\x04" "ff8800,000000x" << "x" << QList{Run(0, 0xFFFF8800, 0xFF000000)};
        // Fewer than six hex digits make no colour. The control character itself disappears, but
        // what follows it stays: "4,2a" and "FFx".
        QTest::newRow("short hex is text") << "\x04" "4,2a\x04" "FFx" << "4,2aFFx" << QList<StyleRun>{};
        // The tab is the one control character that stays in the text.
        QTest::newRow("other controls never show") << "a\x01" "b\x07" "c\x7F\td" << "abc\td" << QList<StyleRun>{};
        // Runs come from the style at each character, not from the codes: bold is off again before
        // x, and the underline at the end has no text to apply to.
        QTest::newRow("codes that cancel out") << "\x02\x02x\x1F" << "x" << QList<StyleRun>{};
        QTest::newRow("non-ASCII text") << "\x02gr\u00FC\u00DF" << "gr\u00FC\u00DF" << QList{Run(0, 0, 0, StyleBold)};
    }

    void parse()
    {
        QFETCH(QString, line);
        QFETCH(QString, text);
        QFETCH(QList<StyleRun>, runs);
        const FormattedText parsed = ParseFormatting(line);
        QCOMPARE(parsed.text, text);
        QCOMPARE(Describe(parsed.runs), Describe(runs));
        QCOMPARE(StripFormatting(line), text);
        // A line is plain exactly when removing the codes leaves it unchanged, so each row checks
        // this answer too.
        QCOMPARE(IsPlainText(line), line == text);
    }

    // Every character at every place of a line long enough to be read word by word: only the
    // control characters (tab aside) make a line other than plain.
    void plainTextFindsEveryControlCharacter()
    {
        // In several of these a single byte looks like a control character or DEL, such as the low
        // byte of 0x100, 0x801F or 0xFF7F. A check that compares bytes, or lets a carry cross from
        // one character to the next, would give a wrong answer on them.
        const QList<char16_t> beyondAscii = {0x80, 0x9F, 0xA0, 0x100, 0x2020, 0x7F7F, 0x8000, 0x801F, 0xFF7F, 0xFFFF};
        QList<char16_t> characters = beyondAscii;
        for (char16_t c = 0; c < 0x80; ++c)
            characters.append(c);
        for (const char16_t c : characters) {
            const bool shown = (c >= 0x20 && c != 0x7F) || c == u'\t';
            // Eleven places cover two 64-bit words of four UTF-16 units each and three units left
            // over.
            for (int at = 0; at < 11; ++at) {
                QString line = QStringLiteral("abcdefghijk");
                line[at] = QChar(c);
                QVERIFY2(IsPlainText(line) == shown, qPrintable(QStringLiteral("U+%1 at %2").arg(int(c), 4, 16).arg(at)));
            }
        }
    }

    void links_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");   // "u:" URL or "c:" channel, then the link text

        QTest::newRow("URL before a full stop") << "see https://example.org/a." << QStringList{"u:https://example.org/a"};
        // The closing bracket that has its partner inside the URL stays; the outer one, opened
        // before the link, is left out.
        QTest::newRow("brackets inside and around")
            << "(http://x.org/wiki_(b)) ok" << QStringList{"u:http://x.org/wiki_(b)"};
        QTest::newRow("every scheme") << "ftp://h/f irc://s/c ircs://s:6697/c HTTP://X.ORG"
                                      << QStringList{"u:ftp://h/f", "u:irc://s/c", "u:ircs://s:6697/c", "u:HTTP://X.ORG"};
        // Only the listed schemes become links, so text in a message cannot offer a local file or
        // a script to click.
        QTest::newRow("other schemes are text") << "file:///etc/passwd javascript:alert(1)" << QStringList{};
        QTest::newRow("www address") << "see www.example.org." << QStringList{"u:www.example.org"};
        QTest::newRow("www in capitals, with a path") << "(WWW.Example.org/a?b=1)" << QStringList{"u:WWW.Example.org/a?b=1"};
        QTest::newRow("www alone or inside a word") << "www. awww.x" << QStringList{};
        QTest::newRow("mailto address") << "write mailto:alice@example.org, please"
                                        << QStringList{"u:mailto:alice@example.org"};
        QTest::newRow("mailto in mixed case") << "MailTo:Bob@x.org" << QStringList{"u:MailTo:Bob@x.org"};
        QTest::newRow("links after a letter beyond ASCII")
            << QString::fromUtf8("\u00E9 WWW.a.org \u00E9 mAiLtO:b@c \u00E9 ftp://d")
            << QStringList{"u:WWW.a.org", "u:mAiLtO:b@c", "u:ftp://d"};
        QTest::newRow("mailto without an address") << "mailto: mailto:nobody" << QStringList{};
        QTest::newRow("a scheme alone") << "http:// nothing" << QStringList{};
        QTest::newRow("channel before a comma") << "join #chan, now" << QStringList{"c:#chan"};
        QTest::newRow("channel after a nick") << "<nick>   #room!" << QStringList{"c:#room"};
        QTest::newRow("channel at the start") << "#a and ##b" << QStringList{"c:#a", "c:##b"};
        // A channel needs the start, a blank or an opening bracket before the hash and at least
        // one character after it.
        QTest::newRow("hash inside a word") << "a#b C# #" << QStringList{};
        QTest::newRow("a no-break space ends a link") << QString::fromUtf8("http://a.org\u00A0next")
                                                     << QStringList{"u:http://a.org"};
        // The letter before www is not ASCII but still makes it the inside of a word.
        QTest::newRow("www inside a word of other letters") << QString::fromUtf8("\u00E9www.x.org") << QStringList{};
        QTest::newRow("URL with a fragment is one link") << "http://h/p#frag" << QStringList{"u:http://h/p#frag"};
    }

    void linkTargets()
    {
        // Only an address without a scheme gets one, https; the others pass through unchanged.
        QCOMPARE(LinkTarget(u"www.example.org/a"), QStringLiteral("https://www.example.org/a"));
        QCOMPARE(LinkTarget(u"http://www.example.org"), QStringLiteral("http://www.example.org"));
        QCOMPARE(LinkTarget(u"mailto:alice@example.org"), QStringLiteral("mailto:alice@example.org"));
    }

    void links()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        QStringList links;
        // Cuts the link out of the text by start and length, so a wrong position shows up as wrong
        // text.
        for (const TextLink &link : FindLinks(text))
            links << (link.kind == TextLink::Url ? "u:" : "c:") + text.mid(link.start, link.length);
        QCOMPARE(links, found);
    }

    // Links are found where this expression finds them, on lines made of the pieces that matter
    // (blanks and letters as Unicode has them): every link starts where a match starts, and a
    // match that trimming leaves whole is a link.
    void linksAreWhereTheExpressionFindsThem()
    {
        // The Unicode option matters for \b and \s: é then counts as a word character and the
        // no-break space as a blank. The lookbehind tests the character before a hash without
        // making it part of the match, so the start is the hash itself.
        const QRegularExpression pattern(
            QStringLiteral("\\b(?:(?:https?|ftp|ircs?)://|www\\.)[^\\s<>\"]+|\\bmailto:[^\\s<>\"@]+@[^\\s<>\"]+"
                           "|(?:^|(?<=[\\s(]))#[^\\s,\\x07]+"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
        // U+1D400 is a letter stored as two UTF-16 units, so a check of the single unit before a
        // link would not see it as a letter.
        const QStringList pieces = {"http://", "HTTPS://", "ftp://", "irc://", "ircs://", "www.", "WwW.", "mailto:",
                                    "#", "@", " ", "\t", "(", ")", ".", ",", "a", "B", "_", "9", "<", "\"", "\x07",
                                    "é", "\u00A0", QString::fromUcs4(U"\U0001D400"), "x:", "/"};
        // The same seed on each run makes a failing line come up again.
        QRandomGenerator random(31);
        for (int n = 0; n < 20000; ++n) {
            QString line;
            for (int k = random.bounded(1, 10); k > 0; --k)
                line += pieces[random.bounded(int(pieces.size()))];
            // Matches of one pass do not overlap, so no two share a start and the start can serve
            // as the key.
            QHash<int, int> matches;   // start -> length
            for (QRegularExpressionMatchIterator it = pattern.globalMatch(line); it.hasNext();) {
                const QRegularExpressionMatch match = it.next();
                matches.insert(int(match.capturedStart()), int(match.capturedLength()));
            }
            const QList<TextLink> links = FindLinks(line);
            // One direction: no link without a match. A link may be shorter than its match, since
            // punctuation at its end is trimmed.
            for (const TextLink &link : links)
                QVERIFY2(matches.contains(link.start) && link.length <= matches.value(link.start), qPrintable(line));
            // The other direction: no match without a link, as far as this test can say without
            // repeating the trimming rules.
            for (auto match = matches.cbegin(); match != matches.cend(); ++match) {
                const QString found = line.mid(match.key(), match.value());
                const bool whole = !QStringLiteral(".,;:!?'\")]").contains(found.back()) && found.size() >= 2
                                   && !found.endsWith("://") && found.compare("www.", Qt::CaseInsensitive) != 0;
                if (whole)
                    QVERIFY2(links.contains(TextLink{match.key(), match.value(), found.startsWith('#') ? TextLink::Channel
                                                                                                      : TextLink::Url}),
                             qPrintable(line + QStringLiteral(" | match at %1 length %2").arg(match.key()).arg(match.value())));
            }
        }
    }

    void linkSchemes()
    {
        // The name is taken in any letter case but must agree as a whole: "httpx" below begins
        // with a known scheme and is still refused, as is the empty string.
        for (const char *scheme : {"http", "HTTPS", "ftp", "irc", "ircs", "mailto"})
            QVERIFY2(IsLinkScheme(QString::fromLatin1(scheme)), scheme);
        for (const char *scheme : {"file", "javascript", "data", "", "httpx"})
            QVERIFY2(!IsLinkScheme(QString::fromLatin1(scheme)), scheme);
    }
};

QTEST_APPLESS_MAIN(TestIrcFormatting)
#include "tst_irc_formatting.moc"
