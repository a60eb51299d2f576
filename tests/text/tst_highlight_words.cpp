#include "text/HighlightWords.h"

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
        QTest::newRow("no words, no nick") << "anything" << "" << "" << false;
        QTest::newRow("blank words") << "anything" << "  ,  " << "me" << false;
        QTest::newRow("second of blank-separated words") << "the build broke" << "deploy build" << "me" << true;
        QTest::newRow("comma-separated words") << "deploying" << "deploy,release" << "me" << false;
        QTest::newRow("word at the end") << "time to release" << "deploy,release" << "me" << true;
        QTest::newRow("word after underscore") << "my_release" << "release" << "me" << false;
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
};

QTEST_APPLESS_MAIN(TestHighlightWords)
#include "tst_highlight_words.moc"
