/*
 * Drives Tab completion of nicks, channels and commands and checks the line after each key. The
 * test hands complete() the line, a direction, a function that supplies the candidates, and the
 * nick suffix; the completer rewrites text and cursor in place. It also remembers the running
 * cycle, so consecutive keys must go to the same TabCompleter with the line it left behind.
 */
#include "text/TabCompleter.h"

#include <QTest>

namespace {
// The order within each list is the order of cycling. Status symbols such as @ are skipped in
// matching and left out of the inserted nick.
CompletionCandidates Offered()
{
    // Recent speakers first (bob), then the rest of the nick list alphabetically.
    return {{QStringLiteral("bob"), QStringLiteral("@Alice"), QStringLiteral("+albert"), QStringLiteral("Bobby")},
            {QStringLiteral("#tarvex"), QStringLiteral("#Team")},
            {QStringLiteral("/join"), QStringLiteral("/me"), QStringLiteral("/msg")}};
}
} // namespace

class TestTabCompleter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Tabs are given as a string: 't' a Tab, 's' a Shift+Tab; `expected` is the line after each.
    void complete_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("nick at line start gets the suffix") << "al" << "t" << QStringList{"Alice: "};
        QTest::newRow("cycles and wraps") << "al" << "ttt" << QStringList{"Alice: ", "albert: ", "Alice: "};
        QTest::newRow("shift+tab goes back") << "al" << "ts" << QStringList{"Alice: ", "albert: "};
        // With no cycle running, going back starts at the end of the matches: Alice, then albert.
        QTest::newRow("shift+tab first takes the last") << "al" << "s" << QStringList{"albert: "};
        QTest::newRow("recent speaker first") << "b" << "tt" << QStringList{"bob: ", "Bobby: "};
        QTest::newRow("nick inside a line gets a blank") << "hi AL" << "t" << QStringList{"hi Alice "};
        QTest::newRow("typed prefix is ignored") << "@al" << "t" << QStringList{"Alice: "};
        QTest::newRow("channel") << "join #t" << "tt" << QStringList{"join #tarvex ", "join #Team "};
        QTest::newRow("command at line start") << "/m" << "tt" << QStringList{"/me ", "/msg "};
        // An empty expected line means that complete() returns false and leaves the text alone.
        // Commands are offered only at the start of the line.
        QTest::newRow("slash word later is a nick") << "x /m" << "t" << QStringList{""};
        QTest::newRow("nothing matches") << "zed" << "t" << QStringList{""};
        QTest::newRow("empty word") << "hi " << "t" << QStringList{""};
    }

    void complete()
    {
        QFETCH(QString, text);
        QFETCH(QString, keys);
        QFETCH(QStringList, expected);
        // Created once per row, outside the loop, since the cycle position lives in it.
        TabCompleter completer;
        TabCompleter::Line line{text, int(text.size())};
        for (int i = 0; i < keys.size(); ++i) {
            const bool done = completer.complete(line, keys.at(i) == u's', Offered, QStringLiteral(":"));
            if (expected.at(i).isEmpty()) {
                QVERIFY(!done);
                QCOMPARE(line.text, text);
            } else {
                QVERIFY(done);
                QCOMPARE(line.text, expected.at(i));
                QCOMPARE(line.cursor, int(line.text.size()));
            }
        }
    }

    void completesInTheMiddleOfALine()
    {
        TabCompleter completer;
        // Cursor 6 is right behind "bo". The word is replaced by "bob " from offset 4, which puts
        // the cursor at 8; the blank already in the line stays, hence the two blanks.
        TabCompleter::Line line{QStringLiteral("ask bo about it"), 6};
        QVERIFY(completer.complete(line, false, Offered, QStringLiteral(":")));
        QCOMPARE(line.text, QStringLiteral("ask bob  about it"));
        QCOMPARE(line.cursor, 8);
        QVERIFY(completer.complete(line, false, Offered, QStringLiteral(":")));
        // The second Tab replaces what the first one inserted, its blank included, so blanks do
        // not pile up.
        QCOMPARE(line.text, QStringLiteral("ask Bobby  about it"));
    }

    void anEditStartsAfresh()
    {
        TabCompleter completer;
        TabCompleter::Line line{QStringLiteral("al"), 2};
        QVERIFY(completer.complete(line, false, Offered, QStringLiteral(":")));
        // The line is now "Alice: b", which no longer matches what the completer left, so the next
        // Tab completes the new word "b" instead of moving on to albert. That word is not at the
        // line start and gets a blank without the colon.
        line.text += QStringLiteral("b");   // the user typed on
        line.cursor = int(line.text.size());
        QVERIFY(completer.complete(line, false, Offered, QStringLiteral(":")));
        QCOMPARE(line.text, QStringLiteral("Alice: bob "));
    }
};

QTEST_APPLESS_MAIN(TestTabCompleter)
#include "tst_tab_completer.moc"
