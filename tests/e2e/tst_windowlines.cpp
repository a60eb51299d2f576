// What the windows show against a real ngircd, with peers played by the test: the topic on
// joining, whois, membership and mode lines in the channels they touch, private conversations
// that open behind the window being typed in, the away state, the notify window after a
// disconnect, and the example scripts.
#include "E2eFixture.h"
#include "tests/support/RequireServer.h"

#include "core/WindowRegistry.h"
#include "text/Palette.h"
#include "windows/ChannelWindow.h"
#include "windows/InputLine.h"
#include "windows/KeyedTabBar.h"
#include "windows/NickList.h"
#include "windows/NotifyWindow.h"
#include "windows/QueryWindow.h"
#include "windows/RichTextView.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTest>

namespace {

using Fx = E2eFixture;
const QString Ctcp(QChar(1));
const QString Me = QStringLiteral("tester");

QRegularExpression Pattern(const QString &text)
{
    return QRegularExpression(text);
}

} // namespace

class TestWindowLines : public QObject
{
    Q_OBJECT

    // The peer's channel (the peer its operator), with the user in it too.
    static ChannelWindow *joinPeersChannel(E2eFixture &fixture, RawIrcClient &peer, const QString &channel)
    {
        peer.send(("JOIN " + channel).toUtf8());
        if (peer.waitFor(Pattern(" 366 \\S+ " + QRegularExpression::escape(channel) + " ")).isEmpty())
            return nullptr;
        return fixture.joinFromConsole(channel);
    }

private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_SERVER(NgircdServer);
    }

    void topicOnJoiningWithWhoAndWhen()
    {
        E2eFixture fixture;
        QVERIFY(fixture.startAndConnect());
        auto peer = fixture.peer(QStringLiteral("peer"));
        QVERIFY(peer);
        peer->send("JOIN #topic");
        peer->send("TOPIC #topic :all about cheese");
        QVERIFY(!peer->waitFor(Pattern(QStringLiteral("TOPIC #topic :all about cheese"))).isEmpty());
        ChannelWindow *window = fixture.joinFromConsole(QStringLiteral("#topic"));
        QVERIFY(window);
        QVERIFY(QTest::qWaitFor([&] { return window->windowTitle() == QStringLiteral("[#topic] all about cheese"); }, 5000));
        QVERIFY(Fx::waitForText(window->chanrtb(), QStringLiteral("*** Topic: all about cheese")));
        // Who set it and when, in local time: today's date, never the seconds since 1970.
        const QString today = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
        QVERIFY(Fx::waitForText(window->chanrtb(), QStringLiteral("*** Topic set by peer on ") + today));
        QVERIFY(!Pattern(QStringLiteral("\\d{9,}")).match(window->chanrtb()->allText()).hasMatch());
    }

    void whoisIsAReadableBlock()
    {
        E2eFixture fixture;
        QVERIFY(fixture.startAndConnect());
        auto peer = fixture.peer(QStringLiteral("peer"));
        QVERIFY(peer);
        QVERIFY(joinPeersChannel(fixture, *peer, QStringLiteral("#who")));
        Fx::type(fixture.consoleInput(), QStringLiteral("/whois peer"));
        RichTextView *console = fixture.consoleText();
        QVERIFY(Fx::waitForText(console, QStringLiteral("End of WHOIS")));
        const QString text = console->allText();
        QVERIFY2(Pattern(QStringLiteral("\\[whois\\] peer is ~?peer@\\S+ \\(.+\\)")).match(text).hasMatch(), qPrintable(text));
        QVERIFY2(Pattern(QStringLiteral("\\[whois\\] peer is on @#who")).match(text).hasMatch(), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("[whois] peer is connected to irc.tarvex.test")), qPrintable(text));
        QVERIFY2(Pattern(QStringLiteral("\\[whois\\] peer has been idle (\\d+m )?\\d+s, signed on ")).match(text).hasMatch(),
                 qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("seconds idle")));
        // Every line of the block is marked, the server's extra lines too (ngircd tells the
        // user's own address only to the user).
        Fx::type(fixture.consoleInput(), QStringLiteral("/whois tester"));
        QVERIFY(Fx::waitForText(console, QStringLiteral("[whois] tester is connecting from")));
        QVERIFY(!console->allText().contains(QStringLiteral("\ntester is ")));
    }

    // Parts and quits with their reasons, kicks, modes and nick changes in the channel window;
    // "+tov" ops the first nick and voices the second.
    void membershipAndModesInTheChannel()
    {
        E2eFixture fixture;
        QVERIFY(fixture.startAndConnect());
        auto peer = fixture.peer(QStringLiteral("peer"));
        auto other = fixture.peer(QStringLiteral("other"));
        QVERIFY(peer && other);
        ChannelWindow *window = fixture.joinFromConsole(QStringLiteral("#news"));
        QVERIFY(window);
        RichTextView *view = window->chanrtb();
        peer->send("JOIN #news");
        other->send("JOIN #news");
        QVERIFY(QTest::qWaitFor([&] { return window->nicklist()->has(QStringLiteral("other")); }, 5000));

        Fx::type(window->sendrtb(), QStringLiteral("/mode #news +tov peer other"));
        QVERIFY(QTest::qWaitFor([&] {
            return window->nicklist()->text(QStringLiteral("peer")) == QStringLiteral("@peer")
                   && window->nicklist()->text(QStringLiteral("other")) == QStringLiteral("+other");
        }, 5000));
        QVERIFY(Fx::waitForText(view, QStringLiteral("*** tester set +tov peer other on #news")));

        other->send("NICK another");
        QVERIFY(Fx::waitForText(view, QStringLiteral("*** other is now known as another!")));
        QCOMPARE(window->nicklist()->text(QStringLiteral("another")), QStringLiteral("+another"));
        other->send("PART #news :off for lunch");
        QVERIFY(Fx::waitForText(view, QStringLiteral("*** another just left this channel! (off for lunch)")));
        peer->send("QUIT :my cat needs me");
        QVERIFY(Fx::waitForText(view, QStringLiteral("*** peer just quit irc! (")));
        QVERIFY(view->allText().contains(QStringLiteral("my cat needs me")));
        QVERIFY(!window->nicklist()->has(QStringLiteral("peer")));
    }

    // A first private message opens its window behind the one being typed in: the keys typed
    // next still go there, and the new window's tab is marked.
    void privateMessageNeverTakesTheFocus()
    {
        E2eFixture fixture;
        QVERIFY(fixture.startAndConnect());
        auto peer = fixture.peer(QStringLiteral("peer"));
        QVERIFY(peer);
        ChannelWindow *window = fixture.joinFromConsole(QStringLiteral("#typing"));
        QVERIFY(window);
        fixture.frame().activateWindow();
        window->sendrtb()->setFocus();
        QTest::keyClicks(window->sendrtb(), QStringLiteral("half a sen"));
        QVERIFY(QTest::qWaitFor([&] { return QApplication::focusWidget() == window->sendrtb(); }, 2000));

        peer->send("PRIVMSG tester :psst");
        peer->send(("PRIVMSG tester :" + Ctcp + "ACTION taps you on the shoulder" + Ctcp).toUtf8());
        QVERIFY(QTest::qWaitFor([&] { return fixture.message(QStringLiteral("peer")) != nullptr; }, 5000));
        QueryWindow *query = fixture.message(QStringLiteral("peer"));
        QVERIFY(Fx::waitForText(query->outputView(), QStringLiteral("*peer  taps you on the shoulder")));
        QCOMPARE(Fx::colourOf(query->outputView(), QStringLiteral("taps you")), PaletteColour(fixture.client().CLR_ACTION));
        QCOMPARE(QApplication::focusWidget(), window->sendrtb());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("tence"));
        QCOMPARE(window->sendrtb()->text(), QStringLiteral("half a sentence"));
        const int tab = fixture.frame().tabs()->indexOfKey(QStringLiteral("peer"));
        QVERIFY(tab >= 0);
        QVERIFY(fixture.frame().tabs()->activity(tab) >= Activity::Message);
    }

    // The away state shows in the status bar; an away reply goes to the nick's open window.
    void awayStateAndAwayReplies()
    {
        E2eFixture fixture;
        QVERIFY(fixture.startAndConnect());
        auto peer = fixture.peer(QStringLiteral("peer"));
        QVERIFY(peer);
        Fx::type(fixture.consoleInput(), QStringLiteral("/away gone fishing"));
        QVERIFY(QTest::qWaitFor([&] { return fixture.frame().statusPanel(QStringLiteral("away_status")).trimmed() == "Away"; }, 5000));
        Fx::type(fixture.consoleInput(), QStringLiteral("/away"));
        QVERIFY(QTest::qWaitFor([&] { return fixture.frame().statusPanel(QStringLiteral("away_status")).isEmpty(); }, 5000));

        peer->send("AWAY :at the dentist");
        QVERIFY(!peer->waitFor(Pattern(QStringLiteral(" 306 peer "))).isEmpty());
        Fx::type(fixture.consoleInput(), QStringLiteral("/query peer are you there?"));
        QueryWindow *query = fixture.message(QStringLiteral("peer"));
        QVERIFY(query);
        QVERIFY(Fx::waitForText(query->outputView(), QStringLiteral("*** peer is away: at the dentist")));
    }

    // Nobody is shown online once the connection has ended.
    void notifyWindowEmptiedOnDisconnect()
    {
        E2eFixture fixture;
        QVERIFY(fixture.startAndConnect());
        auto peer = fixture.peer(QStringLiteral("buddy"));
        QVERIFY(peer);
        Fx::type(fixture.consoleInput(), QStringLiteral("/notify buddy"));
        QVERIFY(QTest::qWaitFor([&] {
            return fixture.frame().notifyWindow() && fixture.frame().notifyWindow()->nicks() == QStringList{"buddy"};
        }, 5000));
        fixture.frame().findChild<QAction *>(QStringLiteral("disconnect_mnu"))->trigger();
        QVERIFY(QTest::qWaitFor([&] { return fixture.frame().notifyWindow()->nicks().isEmpty(); }, 5000));
    }

    // The example scripts: the greeting and "!time" also show in the user's window, and
    // "/slap" keeps its channel after a topic change.
    void exampleScripts()
    {
        E2eFixture::Settings settings;
        settings.scripts = true;
        E2eFixture fixture(settings);
        for (const QString name : {"required.scp", "user.scp"}) {
            const QString target = QDir(fixture.home()).filePath(name);
            QFile::remove(target);
            QVERIFY(QFile::copy(QDir(QStringLiteral(TARVEX_EXAMPLES)).filePath(name), target));
        }
        QVERIFY(fixture.startAndConnect());
        QAction *reset = fixture.frame().findChild<QAction *>(QStringLiteral("screset_mnu"));
        QVERIFY(reset);
        reset->trigger();
        auto peer = fixture.peer(QStringLiteral("peer"));
        QVERIFY(peer);
        ChannelWindow *window = fixture.joinFromConsole(QStringLiteral("#scripts"));
        QVERIFY(window);
        peer->send("JOIN #scripts");
        QVERIFY(!peer->waitFor(Fx::fromNick(Me, QStringLiteral("PRIVMSG #scripts :Welcome to #scripts, peer!"))).isEmpty());
        QVERIFY(Fx::waitForText(window->chanrtb(), QStringLiteral("[[tester]]   Welcome to #scripts, peer!")));

        peer->send("PRIVMSG #scripts :!time");
        QVERIFY(!peer->waitFor(Fx::fromNick(Me, QStringLiteral("PRIVMSG #scripts :peer: it is "))).isEmpty());
        QVERIFY(Fx::waitForText(window->chanrtb(), QStringLiteral("[[tester]]   peer: it is ")));

        Fx::type(window->sendrtb(), QStringLiteral("/topic #scripts [a topic] with brackets"));
        QVERIFY(QTest::qWaitFor([&] { return window->windowTitle().contains(QStringLiteral("with brackets")); }, 5000));
        Fx::type(window->sendrtb(), QStringLiteral("/slap peer"));
        QVERIFY(!peer->waitFor(Fx::fromNick(Me, "PRIVMSG #scripts :" + Ctcp + "ACTION slaps peer around a bit with a large trout")).isEmpty());
        QVERIFY(Fx::waitForText(window->chanrtb(), QStringLiteral("*tester  slaps peer around a bit with a large trout")));
    }
};

QTEST_MAIN(TestWindowLines)
#include "tst_windowlines.moc"
