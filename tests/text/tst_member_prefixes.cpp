/*
 * Exercises the handling of status symbols in front of a nick, given a server's mode letters and
 * matching symbols in order of rank. A member's status is held as a plain string of symbols:
 * split() takes it off a nick list entry, applyMode() returns a new string for each mode change,
 * and the queries read rank, operator status and topic rights from it. The MemberPrefixes object
 * only supplies the ranking, so each test builds one and carries the string along itself.
 */
#include "text/MemberPrefixes.h"

#include <QTest>

// A member's prefixes through a series of mode changes, by the server's PREFIX order.
class TestMemberPrefixes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void split_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("prefixes");
        QTest::addColumn<QString>("nick");
        QTest::newRow("plain") << "alice" << "" << "alice";
        QTest::newRow("operator") << "@alice" << "@" << "alice";
        QTest::newRow("multi-prefix") << "@+alice" << "@+" << "alice";
        // The symbols come back sorted by rank, not in the order in which they arrived.
        QTest::newRow("multi-prefix out of order") << "+@alice" << "@+" << "alice";
        QTest::newRow("owner and voice") << "~+bob" << "~+" << "bob";
        QTest::newRow("repeated symbol") << "@@bob" << "@" << "bob";
        // Splitting stops at the first character that is not a status symbol, so the bracket stays
        // in the nick.
        QTest::newRow("nick with brackets") << "%[away]|x" << "%" << "[away]|x";
        // An entry of symbols alone gives an empty nick.
        QTest::newRow("only symbols") << "@+" << "@+" << "";
    }

    void split()
    {
        QFETCH(QString, entry);
        // Letters and symbols pair up by position, highest rank first: q with ~, a with &, o with
        // @, h with % and v with +.
        const MemberPrefixes ranks(QStringLiteral("qaohv"), QStringLiteral("~&@%+"));
        const MemberPrefixes::Entry split = ranks.split(entry);
        QTEST(split.prefixes, "prefixes");
        QTEST(split.nick, "nick");
    }

    void modeChanges_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("changes");   // sign and letter pairs, blank-separated
        QTest::addColumn<QString>("prefixes");
        QTest::newRow("+o +v then -o keeps the voice") << "" << "+o +v -o" << "+";
        QTest::newRow("+v then +o shows both, op first") << "" << "+v +o" << "@+";
        QTest::newRow("-v from an operator keeps @") << "@+" << "-v" << "@";
        QTest::newRow("-o of a member without it") << "+" << "-o" << "+";
        QTest::newRow("+o twice") << "" << "+o +o" << "@";
        QTest::newRow("owner, then op taken") << "~@" << "-o" << "~";
        // Traced: "+" becomes "%+" after +h, then "~%+" after +q, each symbol going to its place
        // by rank.
        QTest::newRow("halfop between") << "+" << "+h +q" << "~%+";
        // b and k are not among the status letters, so they leave the prefixes alone.
        QTest::newRow("a letter without status") << "@" << "+b -k" << "@";
    }

    void modeChanges()
    {
        QFETCH(QString, start);
        QFETCH(QString, changes);
        const MemberPrefixes ranks(QStringLiteral("qaohv"), QStringLiteral("~&@%+"));
        QString prefixes = start;
        // Each piece must hold a sign and a letter, as at(0) and at(1) are read unchecked; an
        // empty `changes` or a double blank would break that. Every result is the input of the
        // next change.
        for (const QString &change : changes.split(u' '))
            prefixes = ranks.applyMode(prefixes, change.at(0), change.at(1));
        QTEST(prefixes, "prefixes");
    }

    void ranksFollowTheServersOrder()
    {
        // A server that ranks voice above half-operators (unusual, but its PREFIX says so).
        const MemberPrefixes odd(QStringLiteral("ovh"), QStringLiteral("@+%"));
        // A smaller number means a higher rank.
        QVERIFY(odd.rank(QStringLiteral("+")) < odd.rank(QStringLiteral("%")));
        QCOMPARE(odd.with(QStringLiteral("%"), u'+'), QStringLiteral("+%"));
        // No prefix ranks just past the last symbol, which is 3 for a server with three symbols.
        QCOMPARE(odd.rank(QString()), 3);
        // A symbol this server does not have changes nothing.
        QCOMPARE(odd.with(QStringLiteral("@"), u'~'), QStringLiteral("@"));
        // ~ is no status symbol on this server, so it counts as part of the nick.
        QCOMPARE(odd.split(QStringLiteral("~bob")).nick, QStringLiteral("~bob"));
        // No PREFIX at all: operators and voice.
        const MemberPrefixes none{QString(), QString()};
        QCOMPARE(none.symbols(), QStringLiteral("@+"));
    }

    void operatorsAndTopic_data()
    {
        QTest::addColumn<QString>("prefixes");
        QTest::addColumn<QString>("modes");
        QTest::addColumn<bool>("isOperator");
        QTest::addColumn<bool>("maySetTopic");
        QTest::newRow("plain, open topic") << "" << "+n" << false << true;
        QTest::newRow("plain, +t") << "" << "+nt" << false << false;
        QTest::newRow("voiced, +t") << "+" << "+nt" << false << false;
        // Half-operators may set a protected topic although isOperator() is false for them.
        QTest::newRow("halfop, +t") << "%" << "+t" << false << true;
        QTest::newRow("op, +t") << "@" << "+tn" << true << true;
        QTest::newRow("owner") << "~" << "+t" << true << true;
        // Only the mode letters count: the t in the parameter "test" does not protect the topic.
        QTest::newRow("t only in a key") << "" << "+k test" << false << true;
        QTest::newRow("no modes known") << "" << "" << false << true;
    }

    void operatorsAndTopic()
    {
        QFETCH(QString, prefixes);
        QFETCH(QString, modes);
        const MemberPrefixes ranks(QStringLiteral("qaohv"), QStringLiteral("~&@%+"));
        QTEST(ranks.isOperator(prefixes), "isOperator");
        QTEST(ranks.maySetTopic(prefixes, modes), "maySetTopic");
    }
};

QTEST_APPLESS_MAIN(TestMemberPrefixes)
#include "tst_member_prefixes.moc"
