/*
 * Checks when a message counts as a highlight: when it holds the nick or one of the listed words
 * as a whole word, whatever the letter case. The table rows pin down single cases. The random test
 * then builds ASCII lines and compares each answer with one worked out by Qt's own search, so a
 * change to the whole-word rule has to be made in that test as well.
 */
#include "text/HighlightWords.h"

#include <QRandomGenerator>
#include <QTest>

class TestHighlightWords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void containsHighlight_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("nick");
        QTest::addColumn<bool>("highlighted");
        QTest::newRow("nick, other case") << "hey TESTER look" << "" << "tester" << true;
        QTest::newRow("nick with punctuation around") << "tester: hi" << "" << "tester" << true;
        QTest::newRow("nick inside a longer word") << "testers unite" << "" << "tester" << false;
        QTest::newRow("nick with non-word characters") << "ask [away]|x now" << "" << "[away]|x" << true;
        // '{' and '`' are '[' and '@' with the bit that lowers letters: no case of them.
        QTest::newRow("signs are no letters to lower") << "ask {away] or `op" << "@op" << "[away]" << false;
        QTest::newRow("no words, no nick") << "anything" << "" << "" << false;
        // Blanks and commas alone must give no word at all; an empty word would be found in every
        // message.
        QTest::newRow("blank words") << "anything" << "  ,  " << "me" << false;
        QTest::newRow("second of blank-separated words") << "the build broke" << "deploy build" << "me" << true;
        QTest::newRow("comma-separated words") << "deploying" << "deploy,release" << "me" << false;
        QTest::newRow("word at the end") << "time to release" << "deploy,release" << "me" << true;
        QTest::newRow("word after underscore") << "my_release" << "release" << "me" << false;
        // The search has to go on after a hit that is not whole: "releases" fails because of the s
        // behind it, the later "release" counts.
        QTest::newRow("second occurrence is whole") << "releases and release" << "release" << "me" << true;
        QTest::newRow("first letter often, in both cases, before the word") << "Bob bought a bench" << ""
                                                                          << "bench" << true;
        QTest::newRow("whole after a longer word in the other case") << "BENCHED, then bench." << "" << "bench"
                                                                     << true;
        QTest::newRow("only inside longer words") << "Benches benched" << "" << "bench" << false;
        QTest::newRow("the same word twice in other cases") << "no match" << "Word WORD" << "word" << false;
        QTest::newRow("nick cut off at the end") << "ping teste" << "" << "tester" << false;
        QTest::newRow("nick longer than the text") << "tes" << "" << "tester" << false;
        QTest::newRow("non-ASCII nick, other case") << QStringLiteral("salut \u00C9MILE") << "" << QStringLiteral("\u00e9mile")
                                                  << true;
        // The Kelvin sign folds to a plain k: ASCII words still match it in other text.
        QTest::newRow("ASCII word, letter folding to it") << QStringLiteral("ask \u212Aate now") << "" << "kate" << true;
        QTest::newRow("ASCII word after non-ASCII text") << QStringLiteral("\u00e9t\u00e9 DEPLOY") << "deploy" << "me" << true;
    }

    void containsHighlight()
    {
        QFETCH(QString, message);
        QFETCH(QString, words);
        QFETCH(QString, nick);
        QFETCH(bool, highlighted);
        QCOMPARE(ContainsHighlight(message, words, nick), highlighted);
    }

    // ASCII lines of pieces that matter (cases, word characters, signs one bit from a letter)
    // give the answer of Qt's case-insensitive search with the whole-word rule, at every place.
    void asciiLinesMatchQtsSearch()
    {
        // Joined at random, the pieces put word characters, separators and signs on either side of
        // a word, and "n" with "ick" also builds the nick out of two pieces.
        const QStringList pieces = {"nick", "NiCk", "n", "N", "ick", "_", "9", " ", ",", "[", "{", "@", "`", "x"};
        const QStringList words = {"nick", "[x", "@n", "9n"};
        // The fixed seed gives the same lines on every run, so a failure can be repeated.
        QRandomGenerator random(31);
        for (int n = 0; n < 20000; ++n) {
            QString line;
            for (int k = random.bounded(1, 12); k > 0; --k)
                line += pieces[random.bounded(int(pieces.size()))];
            const QString &word = words[random.bounded(int(words.size()))];
            bool expected = false;
            // Going on from at + 1 rather than from the end of the hit also visits hits that
            // overlap.
            for (qsizetype at = line.indexOf(word, 0, Qt::CaseInsensitive); at >= 0 && !expected;
                 at = line.indexOf(word, at + 1, Qt::CaseInsensitive)) {
                const auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
                const qsizetype end = at + word.size();
                // A side fails only if the neighbour and the word's own edge are both word
                // characters. In "9[x_" the word "[x" passes on the left, as '[' is none, but
                // fails on the right, where x meets '_'. The tests for the line's start and end
                // come first, so no index leaves the line.
                expected = (at == 0 || !isWordChar(line[at - 1]) || !isWordChar(word.front()))
                           && (end == line.size() || !isWordChar(line[end]) || !isWordChar(word.back()));
            }
            QVERIFY2(ContainsHighlight(line, word, QString()) == expected, qPrintable(word + " in " + line));
        }
    }
};

QTEST_APPLESS_MAIN(TestHighlightWords)
#include "tst_highlight_words.moc"
