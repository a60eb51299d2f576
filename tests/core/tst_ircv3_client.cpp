// What the later IRCv3 capabilities show in the windows: real names, others' invitations,
// accounts in the nick list, replies, our messages from other clients, WHOX on joining, typing
// notifications both ways, and /whois and /list sent labelled.
#include "Ircv3Session.h"

#include "core/Ircv3Events.h"
#include "core/NetworkSession.h"
#include "core/SettingsNotifier.h"
#include "core/WindowRegistry.h"
#include "protocol/IrcEngine.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Plays the server's side of IRCv3 exchanges by hand and checks what the client shows and sends
// back. A test builds a RegisteredClient with settings and a list of capabilities, feeds raw lines
// through f.server, and waits with qWaitFor() until the fake windows show the outcome. Lines from
// the server are handled in the order sent, so waiting for the effect of the last one is enough
// before checking the earlier ones. What the client sends is read with f.server.waitFor() or
// collected by f.sentBy().
const QByteArray AllCaps = "message-tags server-time batch setname invite-notify account-tag extended-join "
                           "labeled-response znc.in/self-message";

// The entries have the form SECTION/KEY=value. Typing notices are the one setting the tests vary,
// so it is the only parameter.
QStringList Settings(bool typing = true)
{
    return {"CLIENT/NICKNAME=tarvex", "CLIENT/RETRIES=0", IdentPortSetting(), "DISPLAY/THEME=classic",
            QStringLiteral("CLIENT/TYPINGNOTICES=%1").arg(typing ? "True" : "False")};
}

// The typing texts end in the single character U+2026, not in three dots, so the comparisons have
// to use it too.
const QString Ellipsis = QString(QChar(0x2026));
} // namespace

class TestIrcv3Client : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void setnameIsSentAndShownWhenConfirmed()
    {
        RegisteredClient f(Settings(), AllCaps);
        FakeChannel *channel = f.join("#c");
        // Alice needs a row in the nick list before her SETNAME can show in the channel's tooltip
        // below.
        f.client->handleNamesList("#c", "tarvex alice");
        f.client->ProcessUserCommands(&f.console(), "/setname Tarvex Tester", QString());
        QCOMPARE(f.server.waitFor(QRegularExpression("^SETNAME")), QString("SETNAME :Tarvex Tester"));
        QVERIFY(!f.console().lines.join('\n').contains("real name is now"));   // not before the server says so
        f.server.sendLine(":tarvex!tv@localhost SETNAME :Tarvex Tester");
        QVERIFY(QTest::qWaitFor([&] { return f.console().last() == "*** Your real name is now \"Tarvex Tester\""; }));
        // Somebody else's change is reported in the channel shared with them, while our own went
        // to the console.
        f.server.sendLine(":alice!a@h SETNAME :Alice Liddell");
        QVERIFY(QTest::qWaitFor(
            [&] { return channel->out.last() == "*** alice changed their real name to \"Alice Liddell\""; }));
        QVERIFY(channel->nicks.memberTooltip("alice").contains("Alice Liddell"));
    }

    void setnameWithoutTheCapabilitySaysSo()
    {
        RegisteredClient f(Settings(), "server-time");
        // Collects what the client sends while the command runs. Without setname among the
        // capabilities nothing may leave; the user gets a line in the console instead.
        const QStringList sent =
            f.sentBy(f.server, [&] { f.client->ProcessUserCommands(&f.console(), "/setname New Name", QString()); });
        QVERIFY(sent.filter("SETNAME").isEmpty());
        QVERIFY2(f.console().last().contains("no SETNAME"), qPrintable(f.console().lines.join("\n")));
    }

    void othersInvitationsShowInTheChannel()
    {
        RegisteredClient f(Settings(), AllCaps);
        FakeChannel *channel = f.join("#c");
        // The invited nick is bob, not us, so this is a notice for the channel and not an
        // invitation to answer.
        f.server.sendLine(":alice!a@h INVITE bob #c");
        QVERIFY(QTest::qWaitFor([&] { return channel->out.last() == "*** alice invited bob to #c"; }));
    }

    void aSendersAccountIsInTheNickListTooltip()
    {
        RegisteredClient f(Settings(), AllCaps);
        FakeChannel *channel = f.join("#c");
        f.client->handleNamesList("#c", "tarvex alice bob");
        f.server.sendLine("@account=alice_acc :alice!a@h PRIVMSG #c :hi");
        // With account-tag in use, a line without the tag says that its sender is not logged in.
        // That is why bob's tooltip can state it instead of leaving the account out.
        f.server.sendLine(":bob!b@h PRIVMSG #c :hello");
        // Bob's line was sent last, so once it shows, alice's account has been handled as well.
        QVERIFY(QTest::qWaitFor([&] { return channel->out.last() == "<bob>   hello"; }));
        QCOMPARE(channel->nicks.memberTooltip("alice"), QString("alice\nAccount: alice_acc"));
        QCOMPARE(channel->nicks.memberTooltip("bob"), QString("bob\nNot logged in"));
    }

    // The row follows the account each line tells, also after lines that changed nothing.
    void aSendersTooltipFollowsTheirAccount()
    {
        RegisteredClient f(Settings(), AllCaps);
        FakeChannel *channel = f.join("#c");
        f.client->handleNamesList("#c", "tarvex alice");
        f.server.sendLine(":alice!a@h PRIVMSG #c :one");
        // The second line repeats the state of the first. The tagged line after it must still
        // reach the row, so skipping unchanged accounts may not stop later updates.
        f.server.sendLine(":alice!a@h PRIVMSG #c :two");
        QVERIFY(QTest::qWaitFor([&] { return channel->out.last() == "<alice>   two"; }));
        QCOMPARE(channel->nicks.memberTooltip("alice"), QString("alice\nNot logged in"));
        f.server.sendLine("@account=first :alice!a@h PRIVMSG #c :three");
        QVERIFY(QTest::qWaitFor([&] { return channel->out.last() == "<alice>   three"; }));
        QCOMPARE(channel->nicks.memberTooltip("alice"), QString("alice\nAccount: first"));
        // Going straight from one account to another must replace the text: "Account: first"
        // becomes "Account: second" with no logged-out state between.
        f.server.sendLine("@account=second :alice!a@h PRIVMSG #c :four");
        QVERIFY(QTest::qWaitFor([&] { return channel->out.last() == "<alice>   four"; }));
        QCOMPARE(channel->nicks.memberTooltip("alice"), QString("alice\nAccount: second"));
    }

    void aReplyShowsWhatItAnswers_data()
    {
        QTest::addColumn<QByteArray>("replyTo");
        QTest::addColumn<QString>("context");
        // "m1" is the msgid of alice's line in the test below, so the context can quote her. "zz"
        // belongs to no line sent there, which leaves the general wording.
        QTest::newRow("a line seen") << QByteArray("m1") << QString::fromUtf8("\u21aa in reply to alice: is the build green?");
        QTest::newRow("a line not seen") << QByteArray("zz") << QString::fromUtf8("\u21aa in reply to an earlier message");
    }
    void aReplyShowsWhatItAnswers()
    {
        QFETCH(QByteArray, replyTo);
        QFETCH(QString, context);
        RegisteredClient f(Settings(), AllCaps);
        FakeChannel *channel = f.join("#c");
        f.server.sendLine("@msgid=m1 :alice!a@h PRIVMSG #c :is the build green?");
        f.server.sendLine("@msgid=m2;+draft/reply=" + replyTo + " :bob!b@h PRIVMSG #c :yes");
        QVERIFY(QTest::qWaitFor([&] { return channel->out.last() == "<bob>   yes"; }));
        // The context is a line of its own directly above the reply: the reply is at size - 1, the
        // context at size - 2.
        QCOMPARE(channel->out.lines.at(channel->out.lines.size() - 2), context);
    }

    void ownMessagesFromAnotherClientLandInTheirWindows()
    {
        RegisteredClient f(Settings(), AllCaps);
        FakeChannel *channel = f.join("#c");
        // The sender is our own nick on another host. A message to a channel goes to that
        // channel's window, and one to bob goes to bob's window, although bob did not write it.
        f.server.sendLine(":tarvex!tv@phone PRIVMSG #c :from my phone");
        f.server.sendLine(":tarvex!tv@phone PRIVMSG bob :psst");
        // message("bob") is null until the line opens his window. This wait comes first because
        // the next one dereferences the pointer.
        QVERIFY(QTest::qWaitFor([&] { return f.message("bob") != nullptr; }));
        QVERIFY(QTest::qWaitFor([&] { return f.message("bob")->out.last() == "[[tarvex]]   psst"; }));
        QCOMPARE(channel->out.last(), QString("[[tarvex]]   from my phone"));
    }

    void whoxFillsAwayAndAccountsOnJoining()
    {
        RegisteredClient f(Settings(), AllCaps, "WHOX");
        // The join is played line by line, with the names list and its end, so that the client
        // goes through the steps after which it asks WHO by itself.
        f.server.sendLine(":tarvex!tv@localhost JOIN #c");
        f.server.sendLine(":srv 353 tarvex = #c :tarvex alice bob");
        f.server.sendLine(":srv 366 tarvex #c :End of /NAMES list.");
        // The letters choose the fields and 152 is a token the server repeats in its answers, by
        // which the client can tell them from those to other WHO requests.
        QCOMPARE(f.server.waitFor(QRegularExpression("^WHO ")), QString("WHO #c %tcuhnfar,152"));
        // The fields come back as token 152, channel #c, user a, host h.test, nick alice, flags G,
        // account alice_acc and real name "Alice L". G means away.
        f.server.sendLine(":srv 354 tarvex 152 #c a h.test alice G alice_acc :Alice L");
        // H means present, and account 0 means not logged in. So bob stays out of awayKeys and his
        // tooltip reads "Not logged in".
        f.server.sendLine(":srv 354 tarvex 152 #c b h.test bob H 0 :Bob");
        f.server.sendLine(":srv 315 tarvex #c :End of /WHO list.");
        FakeChannel *channel = f.channel("#c");
        QVERIFY(channel);
        QVERIFY(QTest::qWaitFor([&] { return channel->nicks.memberTooltip("bob") == "bob (Bob)\nNot logged in"; }));
        QCOMPARE(channel->nicks.awayKeys, QSet<QString>{"alice"});
        QCOMPARE(channel->nicks.memberTooltip("alice"), QString("alice (Alice L)\nAccount: alice_acc"));
        QCOMPARE(channel->nicks.memberTooltip("bob"), QString("bob (Bob)\nNot logged in"));
        // The user did not type this WHO, so its end must not turn up in the console.
        QVERIFY(!f.console().lines.join('\n').contains("End of /WHO"));
    }

    void othersTypingShowsUntilTheyAreDone()
    {
        RegisteredClient f(Settings(), AllCaps);
        f.join("#c");
        // The spy has to exist before the first notice is sent, or the signal would be missed.
        QSignalSpy changed(f.client->ircv3(), &Ircv3Events::typingChanged);
        TypingNotices &typing = f.client->session()->ircv3.typing;
        f.server.sendLine("@+typing=active :alice!a@h TAGMSG #c");
        f.server.sendLine("@+typing=active :bob!b@h TAGMSG #c");
        QVERIFY2(QTest::qWaitFor([&] { return typing.text("#c") == "alice and bob are typing" + Ellipsis; }),
                 qPrintable(typing.text("#c")));
        QVERIFY(!changed.isEmpty());
        f.server.sendLine(":alice!a@h PRIVMSG #c :done typing");   // a message ends it
        QVERIFY(QTest::qWaitFor([&] { return typing.text("#c") == "bob is typing" + Ellipsis; }));
        f.server.sendLine("@+typing=done :bob!b@h TAGMSG #c");
        QVERIFY(QTest::qWaitFor([&] { return typing.text("#c").isEmpty(); }));
        f.server.sendLine("@+typing=active :carol!c@h TAGMSG tarvex");   // in private: her conversation
        QVERIFY(QTest::qWaitFor([&] { return typing.text("carol") == "carol is typing" + Ellipsis; }));
    }

    // Active at most every 3 s while typing, done when the line is cleared, nothing for a
    // command, and nothing at all with the setting off. Switched off in Setup while typing: a
    // done at once, then nothing.
    void typingGoesOutAsTheRulesAsk_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("switchedOffAfter");   // keystrokes before Apply switches it off; -1: never
        QTest::addColumn<QStringList>("expected");
        // Traced through the five inputs: "h" sends active, "he" and "hel" follow within 3 s and
        // send nothing, the empty line sends done, and "/join #d" sends nothing.
        QTest::newRow("on") << true << -1 << QStringList{"@+typing=active TAGMSG #c", "@+typing=done TAGMSG #c"};
        QTest::newRow("off") << false << -1 << QStringList{};
        // Here the setting goes off before "hel", the third input. The done leaves at that moment,
        // and the emptied line must not send a second one.
        QTest::newRow("switched off while typing")
            << true << 2 << QStringList{"@+typing=active TAGMSG #c", "@+typing=done TAGMSG #c"};
    }
    void typingGoesOutAsTheRulesAsk()
    {
        QFETCH(bool, enabled);
        QFETCH(int, switchedOffAfter);
        QFETCH(QStringList, expected);
        RegisteredClient f(Settings(enabled), AllCaps);
        f.join("#c");
        f.server.sendLine("@+typing=active :alice!a@h TAGMSG #c");
        NetworkSession *session = f.client->session();
        // With notices on, alice's typing must be showing before the setting is switched off, or
        // the last check would pass without proving anything. With them off there is nothing to
        // wait for, so !enabled ends the wait at once.
        QVERIFY(QTest::qWaitFor([&] { return !session->ircv3.typing.text("#c").isEmpty() || !enabled; }));
        const auto type = [&](const char *text) {
            f.client->ircv3()->inputChanged(session, "#c", text);
            // Each change leaves on its own, as keys come (a waiting state would be replaced).
            QVERIFY(QTest::qWaitFor([&] { return f.client->irc()->automaticWaiting() == 0; }));
        };
        int typed = 0;
        const QStringList sent = f.sentBy(f.server, [&] {
            for (const char *text : {"h", "he", "hel", "", "/join #d"}) {
                // typed is compared before it is incremented, so it counts the inputs already
                // sent: 2 means after "h" and "he". With -1 the comparison never holds.
                if (typed++ == switchedOffAfter)
                    SettingsNotifier::instance()->apply(f.client.get(), {{"TypingNotices", false}});
                type(text);
            }
        });
        QCOMPARE(sent.filter("TAGMSG"), expected);
        if (switchedOffAfter >= 0)   // and what others type shows no more
            QCOMPARE(session->ircv3.typing.text("#c"), QString());
    }

    void whoisAndListAreLabelled_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::newRow("whois") << "/whois alice" << "WHOIS :alice";
        QTest::newRow("list") << "/list" << "LIST";
    }
    // Sends the same command twice. The labels must differ, since two equal commands could not
    // otherwise be matched to their answers.
    void whoisAndListAreLabelled()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        RegisteredClient f(Settings(), AllCaps);
        f.client->ProcessUserCommands(&f.console(), typed, QString());
        f.client->ProcessUserCommands(&f.console(), typed, QString());
        // The pattern is anchored at both ends, so nothing but the label may be added to the
        // command; the group captures the label.
        const QRegularExpression labelled("^@label=(\\w+) " + QRegularExpression::escape(sent) + "$");
        // The second waitFor() has to return the next matching line; getting the first one again
        // would make the labels equal.
        const QString first = f.server.waitFor(labelled), second = f.server.waitFor(labelled);
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        QVERIFY(labelled.match(first).captured(1) != labelled.match(second).captured(1));
    }

    // Two /whois at once: the server answers the second first, interleaved; each shows whole.
    void concurrentWhoisRepliesDoNotMix()
    {
        RegisteredClient f(Settings(), AllCaps);
        f.client->ProcessUserCommands(&f.console(), "/whois alice", QString());
        f.client->ProcessUserCommands(&f.console(), "/whois bob", QString());
        const QRegularExpression labelled("^@label=(\\w+) WHOIS");
        // The requests leave in the order typed, so the first label belongs to alice and the
        // second to bob.
        const QString alice = labelled.match(f.server.waitFor(labelled)).captured(1).toUtf8();
        const QString bob = labelled.match(f.server.waitFor(labelled)).captured(1).toUtf8();
        // The label stands only on the line that opens a batch. The lines inside carry the batch
        // name, a or b, and that is what ties them to their request.
        f.server.sendLine("@label=" + alice.toUtf8() + " :srv BATCH +a labeled-response");
        f.server.sendLine("@label=" + bob.toUtf8() + " :srv BATCH +b labeled-response");
        f.server.sendLine("@batch=a :srv 311 tarvex alice a h.test * :Alice");
        f.server.sendLine("@batch=b :srv 311 tarvex bob b h.test * :Bob");
        f.server.sendLine("@batch=b :srv 318 tarvex bob :End of /WHOIS list.");
        f.server.sendLine(":srv BATCH -b");
        f.server.sendLine("@batch=a :srv 318 tarvex alice :End of /WHOIS list.");
        f.server.sendLine(":srv BATCH -a");
        // Both ends must have arrived before the order is judged, since alice's batch closes last.
        QVERIFY(QTest::qWaitFor([&] { return f.console().lines.filter("End of /WHOIS").size() == 2; }));
        const QStringList lines = f.console().lines.filter(QRegularExpression("alice|bob|End of /WHOIS"));
        // Two lines for each nick, the 311 and the 318. Bob's batch closes first, so his lines are
        // 0 and 1 and alice's are 2 and 3; any mixing would put a wrong nick at 0 or 2.
        QCOMPARE(lines.size(), 4);
        QVERIFY2(lines.at(0).contains("bob") && lines.at(2).contains("alice"), qPrintable(lines.join(" | ")));
    }
};

QTEST_MAIN(TestIrcv3Client)
#include "tst_ircv3_client.moc"
