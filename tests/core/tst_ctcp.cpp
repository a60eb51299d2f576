// CTCP queries: automatic answers and their rate, DCC offers (parsed, asked about one at a
// time, accepted into windows over real loopback sockets), bot logins, scripts for the rest.

#include "FakeWindows.h"
#include "TestEvents.h"

#include "core/DccOffer.h"
#include "core/WindowRegistry.h"
#include "protocol/BotEngine.h"
#include "protocol/IrcEngine.h"
#include "protocol/SocketRouter.h"
#include "text/Palette.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QHostAddress>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Closes a query. The parameters come split into command and extras, so the marker sits on
// whichever comes last: "VERSION" + M with empty extras, but plain "PING" with "1234567 89" + M.
const QString M = QString(QChar(1));   // the CTCP marker
const QString Loopback = QString::number(0x7F000001);

// Builds the settings the client under test starts with. The odd values are there to be recognised
// later: "pong!", "Just me" and "Go away" must come back in the replies, and colour 9 must show up
// on the console line that notes a query.
QStringList Settings(const QString &saveDir)
{
    return ClientSettings({"DISPLAY/THEME=classic", "CLIENT/PINGREPLY=pong!", "CLIENT/USERINFO=Just me", "CLIENT/FINGER=Go away",
                           "COLOR/CTCPCOLOR=9", "DCC/DCCSAVEDIR=" + saveDir});
}

} // namespace

// Each test, and each row of a data table, runs between its own init() and cleanup(), so console
// lines, questions, windows and limiter state start afresh and no test may count on another.
// Queries enter either straight through handleCtcp() or as raw lines from a FakeIrcServer; the
// second way is needed where the sender's host or the order among server lines matters.
class TestCtcp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Replacing the pointer deletes the folder of the test before, files included. That is why
        // cleanup() has already dropped the fixture that was using it.
        m_folder = std::make_unique<QTemporaryDir>();
        // Just a path so far: the folder is not created here. Tests that need a file in it
        // beforehand call mkpath() first, while the passive offer test counts on the client to
        // create it.
        m_saveDir = m_folder->filePath("downloads");
        m_fixture = std::make_unique<ClientFixture>(m_folder->path(), Settings(m_saveDir));
        // With scripts on, their calls are recorded in scripts->calls, which lets a test tell a
        // query the client answered from one it passed on. timeStampedPingAnsweredWithoutScripts()
        // turns them off again.
        m_fixture->scripts->setEnabled(true);
    }
    void cleanup() { m_fixture.reset(); }

    // "command" is the query as it arrives, in mixed case and with the marker attached; "word" is
    // the upper-case form expected both in the reply and in the console line. "clientInfo" must
    // therefore come back as "CLIENTINFO".
    void answeredQueries_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("reply");
        QTest::newRow("VERSION") << "VERSION" + M << "VERSION" << "Tarvex II  (v1.3)";
        QTest::newRow("version in lower case") << "version" + M << "VERSION" << "Tarvex II  (v1.3)";
        QTest::newRow("PING") << "Ping" + M << "PING" << "pong!";
        // The list is in alphabetical order and names ACTION, DCC and TIME too, although other
        // tests cover those. A newly answered query has to be added at its place here.
        QTest::newRow("CLIENTINFO lists the queries answered") << "clientInfo" + M << "CLIENTINFO"
                                                               << "ACTION CLIENTINFO DCC FINGER PING TIME USERINFO VERSION";
        QTest::newRow("USERINFO") << "USERINFO" + M << "USERINFO" << "Just me";
        QTest::newRow("FINGER") << "finger" + M << "FINGER" << "Go away";
    }

    void answeredQueries()
    {
        QFETCH(QString, command);
        QFETCH(QString, word);
        QFETCH(QString, reply);
        ClientFixture &f = *m_fixture;
        FakeIrcServer server;
        QVERIFY(f.connectTo(server));
        // The comparison below wants exactly one console line, so whatever connecting has written
        // must go first. The styles are cleared along with the lines to keep first() pointing at
        // the style of that same line.
        f.console().lines.clear();
        f.console().styles.clear();
        const QStringList sent = f.sentBy(server, [&] { f.client->handleCtcp(TestEvents::ctcpQuery("alice", command, "")); });
        // The answer goes out as a NOTICE, which by IRC custom is not answered automatically, so
        // two clients cannot keep replying to each other. The marker has to stand at both ends of
        // the text.
        QCOMPARE(sent, QStringList({"NOTICE alice :" + M + word + " " + reply + M}));
        QCOMPARE(f.console().lines, QStringList({"[" + word + "] alice"}));
        QCOMPARE(f.console().styles.first().colour, PaletteColour(9));
        // A query the client answers itself is not handed to the scripts as well; otherwise a
        // script with its own reply would answer a second time.
        QVERIFY(f.scripts->calls.isEmpty());
    }

    // "Tue Dec 22 08:02:16 2026": the year in full and the seconds.
    void timeIsAnsweredWithTheLocalTime()
    {
        ClientFixture &f = *m_fixture;
        FakeIrcServer server;
        QVERIFY(f.connectTo(server));
        // The reply carries whole seconds. One sent at 08:02:16.700 reads back as 08:02:16.000,
        // which is earlier than the moment the test began, so the lower bound is moved back a
        // second.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const QStringList sent = f.sentBy(server, [&] { f.client->handleCtcp(TestEvents::ctcpQuery("bob", "TIME" + M, "")); });
        QCOMPARE(sent.size(), 1);
        const QRegularExpressionMatch match = QRegularExpression("^NOTICE bob :\\x01TIME (.*)\\x01$").match(sent.first());
        QVERIFY(match.hasMatch());
        // The C locale reads the English day and month names whatever language the machine is set
        // to. A reply in the user's own language would give an invalid date here.
        const QDateTime answered = QLocale::c().toDateTime(match.captured(1), "ddd MMM d HH:mm:ss yyyy");
        QVERIFY2(answered.isValid(), qPrintable(match.captured(1)));
        QVERIFY(answered >= before && answered <= QDateTime::currentDateTime());
    }

    // A LOGIN right after a burst of other queries still starts a login: it has its own
    // allowance. Queries past an allowance get one console line per burst.
    void loginHasItsOwnAllowanceAndFloodsAreNoted()
    {
        ClientFixture &f = *m_fixture;
        FakeIrcServer server;
        QVERIFY(f.connectTo(server));
        // Goes three past the burst: the first Burst queries are answered and noted, and the three
        // left over share a single line. That line names the first refused query and its sender.
        for (int i = 0; i < CtcpReplyLimiter::Burst + 3; ++i)
            f.client->handleCtcp(TestEvents::ctcpQuery("alice", "VERSION" + M, ""));
        // The filter wants the bracketed word, so the flood line, which says "VERSION from alice"
        // without brackets, is not counted among the answered ones.
        QCOMPARE(f.console().lines.filter("[VERSION] alice").size(), CtcpReplyLimiter::Burst);
        QCOMPARE(f.console().lines.filter("[CTCP] Too many queries at once").size(), 1);
        QCOMPARE(f.console().lines.filter("[CTCP]").first(),
                 "[CTCP] Too many queries at once: VERSION from alice and the next ones go unanswered for a while");
        f.client->handleCtcp(TestEvents::ctcpQuery("mallory", "LOGIN" + M, ""));
        // A bot login opens with a DCC CHAT offer to the asker, so seeing that offer proves the
        // query got through although the general allowance was used up just before.
        QVERIFY(!server.waitFor(QRegularExpression("^PRIVMSG mallory :\\x01DCC CHAT chat ")).isEmpty());
        // LOGIN floods are limited too, and get a line of their own.
        for (int i = 0; i < ClientManager::LoginQueryBurst + 2; ++i)
            f.client->handleCtcp(TestEvents::ctcpQuery("mallory", "LOGIN" + M, ""));
        // One line came from the VERSION burst and one from the LOGIN burst. A count of 1 would
        // mean both share one "already noted" state; more than 2 would mean refused queries are
        // noted one by one.
        QCOMPARE(f.console().lines.filter("[CTCP] Too many queries at once").size(), 2);
        QCOMPARE(f.console().lines.filter("[CTCP]").last(),
                 "[CTCP] Too many queries at once: LOGIN from mallory and the next ones go unanswered for a while");
    }

    // With the scripts off the client answers a time-stamped PING itself, the stamp as it came.
    void timeStampedPingAnsweredWithoutScripts()
    {
        ClientFixture &f = *m_fixture;
        f.scripts->setEnabled(false);
        FakeIrcServer server;
        QVERIFY(f.connectTo(server));
        // The stamp contains a blank on purpose: it must return whole, not cut at the first word.
        // The configured "pong!" is for a PING without an argument, as in answeredQueries().
        const QStringList sent = f.sentBy(server, [&] { f.client->handleCtcp(TestEvents::ctcpQuery("alice", "PING", "1234567 89" + M)); });
        QCOMPARE(sent, QStringList({"NOTICE alice :" + M + "PING 1234567 89" + M}));
        QCOMPARE(f.console().last(), "[PING] alice");
    }

    // A private action shows in the sender's window; a new one opens behind.
    void privateActionShownInTheConversation()
    {
        ClientFixture &f = *m_fixture;
        f.client->handleCtcp(TestEvents::ctcpQuery("alice", "ACTION", "waves" + M));
        // dynamic_cast gives null both for a missing window and for one of another kind, so the
        // check that follows covers the two cases.
        auto *window = dynamic_cast<FakeMessage *>(f.client->messWins()->find("alice"));
        QVERIFY(window);
        QVERIFY(window->inBackground);
        // Two blanks stand between nick and text: one belongs to the nick, the other comes with
        // the text. An action without text, as in the second query, therefore ends after the first
        // blank, "*ALICE ".
        QCOMPARE(window->out.lines, QStringList({"*alice  waves"}));
        QCOMPARE(window->out.styles.first().colour, PaletteColour(f.client->CLR_ACTION));
        // The same nick in capitals must find the window already open instead of opening a second
        // one, while the line shows the nick as it was sent this time.
        f.client->handleCtcp(TestEvents::ctcpQuery("ALICE", "ACTION" + M, ""));
        QCOMPARE(window->out.last(), "*ALICE ");
        QCOMPARE(f.scripts->calls.filter("onCTCPCommand").size(), 2);   // the scripts still hear of it
    }

    // Rows the client does not answer while scripts are on. A PING belongs here once it has an
    // argument; without one it is in the table of answeredQueries().
    void otherQueriesGoToTheScripts_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("extras");
        QTest::newRow("PING with a time stamp") << "PING" << "1234567" + M;
        QTest::newRow("unknown query keeps its case") << "Sound" << "ding.wav" + M;
        QTest::newRow("argument-less unknown query") << "SOURCE" + M << "";
    }

    void otherQueriesGoToTheScripts()
    {
        QFETCH(QString, command);
        QFETCH(QString, extras);
        ClientFixture &f = *m_fixture;
        FakeIrcServer server;
        QVERIFY(f.connectTo(server));
        f.console().lines.clear();
        const QStringList sent = f.sentBy(server, [&] { f.client->handleCtcp(TestEvents::ctcpQuery("alice", command, extras)); });
        QVERIFY(sent.isEmpty());
        QVERIFY(f.console().lines.isEmpty());
        // The script receives the pieces untouched: "Sound" is not put in upper case, and the
        // closing marker is still attached to whichever piece carried it, so stripping it is left
        // to the script side.
        QCOMPARE(f.scripts->calls, QStringList({"onCTCPCommand(alice|" + command + "|" + extras + ")"}));
    }

    // The limiter is given a clock the test moves by hand, so refills can be checked to the
    // millisecond without waiting. The clock reads the local "now" by reference, so no query may
    // be handled once this test has returned.
    void floodOfQueriesIsAnsweredAtALimitedRate()
    {
        ClientFixture &f = *m_fixture;
        FakeIrcServer server;
        QVERIFY(f.connectTo(server));
        qint64 now = 0;
        f.client->ctcpReplyLimiter().setClock([&] { return now; });
        const auto flood = [&](int queries) {
            return f.sentBy(server, [&] {
                       for (int i = 0; i < queries; ++i)
                           f.client->handleCtcp(TestEvents::ctcpQuery("flooder", "VERSION" + M, ""));
                   }).size();
        };
        // Ten queries must be more than Burst for this to prove a limit; if Burst is raised to 10
        // or above, the number has to grow with it.
        QCOMPARE(flood(10), CtcpReplyLimiter::Burst);
        now += CtcpReplyLimiter::RefillMs - 1;
        // Refused queries must not push the refill back. These three are turned away one
        // millisecond early, and yet the next millisecond brings exactly one answer.
        QCOMPARE(flood(3), 0);
        now += 1;
        QCOMPARE(flood(3), 1);
        now += 60000;   // a long pause refills the burst, no more
        // Saved-up allowance is capped: 60000 ms without a query still gives Burst answers, not
        // one for each refill interval that went by.
        QCOMPARE(flood(10), CtcpReplyLimiter::Burst);
    }

    // For rows marked false the columns after "valid" are fillers: offerParsing() returns before
    // reading them.
    void offerParsing_data()
    {
        QTest::addColumn<QString>("extras");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("chat") << "CHAT chat 3232235777 5000" + M << true << "192.168.1.1" << 5000 << qint64(0) << "";
        QTest::newRow("chat, signed address") << "chat chat -1062731519 5000" + M << true << "192.168.1.1" << 5000
                                              << qint64(0) << "";
        QTest::newRow("send") << "SEND notes.txt 2130706433 4000 1234" + M << true << "127.0.0.1" << 4000
                              << qint64(1234) << "notes.txt";
        // Both slash directions count as separators whatever the platform, so everything up to the
        // last "/" or "\" goes and "evil.exe" is left.
        QTest::newRow("send, folders cut") << "send C:\\temp\\../x/evil.exe 2130706433 4000 1" + M << true
                                           << "127.0.0.1" << 4000 << qint64(1) << "evil.exe";
        // The upper limits that must still pass: port 65535 and 2^63 - 1, the largest qint64. The
        // rows "port 65536" and "size 2^63" lie one above and must fail instead of wrapping round.
        QTest::newRow("highest port and size") << "SEND big.iso 2130706433 65535 9223372036854775807" + M << true
                                               << "127.0.0.1" << 65535 << qint64(9223372036854775807LL) << "big.iso";
        QTest::newRow("empty") << QString() << false << "" << 0 << qint64(0) << "";
        QTest::newRow("type only") << "CHAT" + M << false << "" << 0 << qint64(0) << "";
        QTest::newRow("chat without port") << "CHAT chat 2130706433" + M << false << "" << 0 << qint64(0) << "";
        QTest::newRow("address no number") << "CHAT chat localhost 5000" + M << false << "" << 0 << qint64(0) << "";
        QTest::newRow("address too big") << "CHAT chat 4294967296 5000" + M << false << "" << 0 << qint64(0) << "";
        QTest::newRow("port no number") << "CHAT chat 2130706433 port" + M << false << "" << 0 << qint64(0) << "";
        QTest::newRow("port 0") << "CHAT chat 2130706433 0" + M << false << "" << 0 << qint64(0) << "";
        QTest::newRow("port 65536") << "CHAT chat 2130706433 65536" + M << false << "" << 0 << qint64(0) << "";
        // A token is allowed beside a real port as well, and the offer stays an ordinary one. It
        // must be a single word, though: the extra word in the next row makes the offer invalid.
        QTest::newRow("chat with a token") << "CHAT chat 2130706433 5000 x" + M << true << "127.0.0.1" << 5000
                                           << qint64(0) << "";
        QTest::newRow("token with a blank") << "CHAT chat 2130706433 5000 x y" + M << false << "" << 0 << qint64(0) << "";
        QTest::newRow("send without size") << "SEND f 2130706433 5000" + M << false << "" << 0 << qint64(0) << "";
        QTest::newRow("negative size") << "SEND f 2130706433 5000 -1" + M << false << "" << 0 << qint64(0) << "";
        QTest::newRow("size 2^63") << "SEND f 2130706433 5000 9223372036854775808" + M << false << "" << 0
                                   << qint64(0) << "";
        QTest::newRow("size no number") << "SEND f 2130706433 5000 big" + M << false << "" << 0 << qint64(0) << "";
        QTest::newRow("unknown type") << "TSEND f 5000 0" + M << false << "" << 0 << qint64(0) << "";
        // Port 0 makes sense only together with a token, which marks a passive offer. Without one
        // there is nowhere to connect to and nothing to answer with; dccQueryParsing_data() has
        // the valid counterpart.
        QTest::newRow("send port 0 without token") << "SEND f 2130706433 0 10" + M << false << "" << 0 << qint64(0) << "";
    }

    // Passive offers (port 0 and a token), resume requests and their acceptance.
    void dccQueryParsing_data()
    {
        QTest::addColumn<QString>("extras");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("port");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<QString>("token");
        // The fields are name, address, port, size and token, so 10 is the size and 77 the token.
        // A chat has no size, and its token follows the port directly, as the next row shows.
        QTest::newRow("passive send") << "SEND f.bin 3221225991 0 10 77" + M << int(DccOffer::Kind::Send) << 0
                                      << qint64(0) << "77";
        QTest::newRow("passive chat") << "CHAT chat 3221225991 0 12" + M << int(DccOffer::Kind::Chat) << 0 << qint64(0)
                                      << "12";
        // RESUME and ACCEPT carry no address: after the name come the port and the position to go
        // on from.
        QTest::newRow("resume") << "RESUME f.bin 5000 1024" + M << int(DccOffer::Kind::Resume) << 5000 << qint64(1024)
                                << "";
        // The quotes hold a name with a blank together as one field. The position, 6000000000,
        // does not fit in 32 bits, so a narrower type on the way would show up here.
        QTest::newRow("passive resume, quoted name") << "RESUME \"my f.bin\" 0 6000000000 9" + M
                                                     << int(DccOffer::Kind::Resume) << 0 << qint64(6000000000LL) << "9";
        QTest::newRow("accept") << "ACCEPT file.ext 5000 1024" + M << int(DccOffer::Kind::Accept) << 5000
                                << qint64(1024) << "";
    }

    void dccQueryParsing()
    {
        QFETCH(QString, extras);
        QFETCH(int, kind);
        QFETCH(int, port);
        QFETCH(qint64, position);
        QFETCH(QString, token);
        const std::optional<DccOffer> offer = DccOffer::parse("alice", extras);
        // Checked before the offer is dereferenced below, since an empty optional must not be
        // read.
        QVERIFY(offer);
        QCOMPARE(int(offer->kind), kind);
        QCOMPARE(offer->port, port);
        QCOMPARE(offer->position, position);
        QCOMPARE(offer->token, token);
        QCOMPARE(offer->isPassive(), port == 0);
    }

    void offerParsing()
    {
        QFETCH(QString, extras);
        QFETCH(bool, valid);
        const std::optional<DccOffer> offer = DccOffer::parse("alice", extras);
        QCOMPARE(offer.has_value(), valid);
        if (!valid)
            return;
        QFETCH(QString, address);
        QFETCH(int, port);
        QFETCH(qint64, size);
        QFETCH(QString, fileName);
        QCOMPARE(offer->address, address);
        QCOMPARE(offer->port, port);
        QCOMPARE(offer->size, size);
        QCOMPARE(offer->fileName, fileName);
        QCOMPARE(offer->nick, "alice");
    }

    // An empty result means the name must not be used at all; there is no attempt to repair it.
    // Folders are cut first, so "x/.." turns into ".." and "dir/" into nothing, and both end up
    // refused.
    void receivedNameSafety_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << "report.pdf" << "report.pdf";
        QTest::newRow("dots inside") << "a..b" << "a..b";
        QTest::newRow("dot") << "." << "";
        QTest::newRow("dot dot") << ".." << "";
        QTest::newRow("path ending in dot dot") << "x/.." << "";
        QTest::newRow("folder only") << "dir/" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("bell character") << "a\ab" << "";
        QTest::newRow("escape character") << "a\x1b[2Jb" << "";
        // U+202E makes the text after it show from right to left: this name ends in ".doc" but
        // would appear as "txtcod.exe". Since the question shows the name to the user, what is
        // read must match what is saved.
        QTest::newRow("right-to-left override") << QString("txt") + QChar(0x202E) + "exe.doc" << "";
    }

    void receivedNameSafety()
    {
        QFETCH(QString, offered);
        QFETCH(QString, safe);
        QCOMPARE(SafeReceivedFileName(offered), safe);
    }

    // Offers that fail to parse end at the client: no question, no window, and no call to the
    // scripts, which do get other unknown queries. Even wholly empty extras leave a console line,
    // hence five lines for five offers.
    void malformedAndUnknownOffersAskNothing()
    {
        ClientFixture &f = *m_fixture;
        for (const QString &extras : {"CHAT chat 2130706433" + M, "SEND f 2130706433 5000 -1" + M,
                                      "TSEND f 5000 0" + M, QString(), "CHAT chat x 1" + M})
            f.client->handleCtcp(TestEvents::ctcpQuery("alice", "DCC", extras));
        QVERIFY(f.windows.questions.isEmpty());
        QVERIFY(f.client->dccWins()->isEmpty());
        QVERIFY(f.scripts->calls.isEmpty());
        QCOMPARE(f.console().lines.size(), 5);   // one line each, naming the sender
        QVERIFY(f.console().lines.filter("from alice: ").size() == 5);
    }

    // These offers parse well and fail on the name alone, so the refusal has to come before the
    // question. The first line quotes the name so that the user can see why; the second must drop
    // the bell from what it prints.
    void unsafeFileNameIsRefusedWithALine()
    {
        ClientFixture &f = *m_fixture;
        f.client->handleCtcp(TestEvents::ctcpQuery("mallory", "DCC", "SEND .. 2130706433 5000 10" + M));
        f.client->handleCtcp(TestEvents::ctcpQuery("mallory", "DCC", "SEND a\ab 2130706433 5000 10" + M));
        QVERIFY(f.windows.questions.isEmpty());
        QCOMPARE(f.console().lines.size(), 2);
        QVERIFY(f.console().lines.at(0).contains("mallory"));
        QVERIFY(f.console().lines.at(0).contains("\"..\""));
        QVERIFY(!f.console().lines.at(1).contains('\a'));   // shown without the control character
    }

    void declinedOfferLeavesNothing()
    {
        // No answer is set up here, so both questions end as declined.
        ClientFixture &f = *m_fixture;
        f.client->handleCtcp(TestEvents::ctcpQuery("alice", "dcc", "chat chat -1062731519 5000" + M));
        // The largest possible size is sure to exceed the free space on any disk, which makes the
        // warning checked below independent of the machine. 3221225991 is 0xC0000207, or
        // 192.0.2.7.
        f.client->handleCtcp(TestEvents::ctcpQuery("alice", "DCC", "SEND big.iso 3221225991 65535 9223372036854775807" + M));
        QCOMPARE(f.windows.questions.size(), 2);
        QCOMPARE(f.windows.questions[0].second, "Tarvex: DCC Chat");
        QVERIFY(f.windows.questions[0].first.startsWith("Accept DCC Chat From alice (192.168.1.1:5000)?"));
        QCOMPARE(f.windows.questions[1].second, "Tarvex: DCC");
        QVERIFY(f.windows.questions[1].first.startsWith("Accept big.iso (9223372036854775807 bytes) from alice "
                                                        "(192.0.2.7:65535)?"));
        QVERIFY(f.windows.questions[1].first.contains("Warning: the file is larger than the free space in "));
        QVERIFY(f.client->dccWins()->isEmpty());
        QVERIFY(!f.client->router()->isHolding());
    }

    // Offers that point at a system service's port or at no peer at all are refused unasked.
    void refusedTargets_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("reason");
        // The two ports check the range from inside and at its upper edge: 1023 is still refused,
        // while the other rows use 5000 so that the address alone is the reason.
        QTest::newRow("port 22") << QString::number(0xC0000207) << 22 << "port 22 is a system service's";
        QTest::newRow("port 1023") << QString::number(0xC0000207) << 1023 << "port 1023 is a system service's";
        QTest::newRow("0.0.0.0") << "0" << 5000 << "0.0.0.0 is no peer's address";
        QTest::newRow("broadcast") << "4294967295" << 5000 << "255.255.255.255 is the broadcast address";
        QTest::newRow("multicast") << QString::number(0xE0000001) << 5000 << "224.0.0.1 is a multicast address";
    }

    void refusedTargets()
    {
        QFETCH(QString, address);
        QFETCH(int, port);
        QFETCH(QString, reason);
        ClientFixture &f = *m_fixture;
        // Would accept if asked. A check that came too late would thus show up as an open window
        // and not be hidden by a refusal from the user.
        f.windows.answer = [](const QString &) { return true; };
        // The same target is tried as a file and as a chat, because both kinds have to pass the
        // same check; two console lines are expected in return.
        f.client->handleCtcp(TestEvents::ctcpQuery("mallory", "DCC", QStringLiteral("SEND f.txt %1 %2 10").arg(address).arg(port) + M));
        f.client->handleCtcp(TestEvents::ctcpQuery("mallory", "DCC", QStringLiteral("CHAT chat %1 %2").arg(address).arg(port) + M));
        QVERIFY(f.windows.questions.isEmpty());
        QVERIFY(f.client->dccWins()->isEmpty());
        QCOMPARE(f.console().lines.size(), 2);
        QVERIFY2(f.console().lines[0].startsWith("[DCC] Refused an offer from mallory ("), qPrintable(f.console().lines[0]));
        QVERIFY2(f.console().lines[0].endsWith("): " + reason), qPrintable(f.console().lines[0]));
    }

    // An offer into the user's own network from a sender outside it carries a warning.
    void localTargetsFromAfarAreWarnedAbout_data()
    {
        QTest::addColumn<QString>("senderHost");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("warned");
        QTest::newRow("loopback from afar") << "example.net" << "127.0.0.1" << true;
        QTest::newRow("private from afar") << "198.51.100.4" << "10.1.2.3" << true;
        QTest::newRow("172.16/12 from afar") << "example.net" << "172.20.0.1" << true;
        QTest::newRow("loopback from this machine") << "localhost" << "127.0.0.1" << false;
        QTest::newRow("private from the network") << "192.168.0.9" << "192.168.0.10" << false;
        QTest::newRow("public from afar") << "example.net" << "192.0.2.7" << false;
        QTest::newRow("172.32 is public") << "example.net" << "172.32.0.1" << false;
    }

    void localTargetsFromAfarAreWarnedAbout()
    {
        QFETCH(QString, senderHost);
        QFETCH(QString, address);
        QFETCH(bool, warned);
        ClientFixture &f = *m_fixture;
        FakeIrcServer server;
        QVERIFY(f.connectTo(server));
        const quint32 number = QHostAddress(address).toIPv4Address();
        // Sent as a raw server line because the sender's host stands in the prefix. The literal is
        // split after \x01 since a hex escape takes every hex digit that follows, and the D and C
        // of "DCC" would be swallowed.
        server.sendLine(QStringLiteral(":alice!u@%1 PRIVMSG tarvex :\x01""DCC SEND f.txt %2 5000 10\x01")
                        .arg(senderHost).arg(number).toUtf8());
        QVERIFY(QTest::qWaitFor([&] { return !f.windows.questions.isEmpty(); }, 5000));
        const QString question = f.windows.questions.first().first;
        QVERIFY(question.startsWith(QStringLiteral("Accept f.txt (10 bytes) from alice (%1:5000)?").arg(address)));
        // Compares for equality instead of just looking for the text, so rows with false fail if a
        // warning appears without need.
        QCOMPARE(question.contains(QStringLiteral("Warning: alice is not on your network, but the offer points at %1")
                                       .arg(address)),
                 warned);
    }

    void acceptedChatRunsOverLoopback()
    {
        ClientFixture &f = *m_fixture;
        QTcpServer peer;
        QVERIFY(peer.listen(QHostAddress::LocalHost, 0));
        // Starts as true so that the check below also fails if the question is never asked; only a
        // call to the answer function can set it to false.
        bool heldWhileAsking = true;
        f.windows.answer = [&](const QString &) {
            heldWhileAsking = f.client->router()->isHolding();
            return true;
        };
        f.client->handleCtcp(TestEvents::ctcpQuery("alice", "DCC", QStringLiteral("CHAT chat %1 %2").arg(Loopback).arg(peer.serverPort()) + M));
        QVERIFY(!heldWhileAsking);   // a question about an offer holds nothing up
        QCOMPARE(f.windows.chats.size(), 1);
        FakeChat *chat = f.windows.chats.first();
        QVERIFY(chat->shown);
        QCOMPARE(chat->caption(), "[alice] DCC Chat");
        // Chat windows are registered under their window handle written as a number, not under the
        // nick, so several chats with one person can stand side by side.
        QCOMPARE(f.client->dccWins()->find(QString::number(chat->handle())), chat);

        QVERIFY(peer.waitForNewConnection(5000));
        QTcpSocket *socket = peer.nextPendingConnection();
        socket->write("hello there\n");
        // qWaitFor() keeps the event loop turning, which the client's socket needs to read the
        // line and pass it to the window. A plain check here would come too early.
        QVERIFY(QTest::qWaitFor([&] { return !chat->out.lines.filter("hello there").isEmpty(); }));
        socket->disconnectFromHost();
        QVERIFY(QTest::qWaitFor([&] { return chat->locked; }));
        QVERIFY(chat->caption().endsWith(" [Session Closed]"));
        QCOMPARE(f.client->dccWins()->size(), 1);   // stays until the user closes it
    }

    void acceptedFileLandsInTheSaveFolder()
    {
        ClientFixture &f = *m_fixture;
        QTcpServer sender;
        QVERIFY(sender.listen(QHostAddress::LocalHost, 0));
        QVERIFY(QDir(m_saveDir).mkpath("."));
        // Has the very name the offer comes down to once its folders are cut, so the save folder
        // already holds a "passwd" when the question is asked.
        QFile existing(QDir(m_saveDir).filePath("passwd"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        // 7 bytes against the 11 offered: being shorter is what makes resuming possible, so
        // canResume must be true below.
        existing.write("keep me");
        existing.close();

        f.windows.answer = [](const QString &) { return true; };
        const QByteArray data = "eleven byte";
        f.client->handleCtcp(TestEvents::ctcpQuery("alice", "DCC", QStringLiteral("SEND ../../etc/passwd %1 %2 %3")
                                                    .arg(Loopback).arg(sender.serverPort()).arg(data.size()) + M));
        QVERIFY(f.windows.questions.first().first.startsWith(
            QStringLiteral("Accept passwd (11 bytes) from alice (127.0.0.1:%1)?").arg(sender.serverPort())));
        // The shorter file of that name could be continued; "Yes" here is "Save as new".
        QVERIFY(f.windows.offerQuestions.first().canResume);
        QCOMPARE(f.windows.transfers.size(), 1);
        FakeTransfer *transfer = f.windows.transfers.first();

        QVERIFY(sender.waitForNewConnection(5000));
        QTcpSocket *socket = sender.nextPendingConnection();
        socket->write(data);
        // The sender has not closed yet, so the transfer must finish by counting: 11 bytes
        // received of 11 announced.
        QVERIFY(QTest::qWaitFor([&] { return transfer->caption().endsWith(" [Completed]"); }, 5000));
        socket->disconnectFromHost();
        QCOMPARE(transfer->caption(), "[alice] DCC GET [Completed]");
        QCOMPARE(transfer->labels[1], "127.0.0.1");
        QCOMPARE(transfer->labels[3], "11 Bytes");
        QCOMPARE(transfer->value, qint64(data.size()));
        QVERIFY(!transfer->watchdogRunning);

        QFile kept(existing.fileName());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("keep me"));   // never overwritten
        const QStringList files = QDir(m_saveDir).entryList(QDir::Files);
        // The old "passwd" and the new file under another name. A third entry would mean that a
        // partial file was left behind.
        QCOMPARE(files.size(), 2);
        QVERIFY(QDir(m_folder->path()).entryList({"etc"}).isEmpty());   // nothing outside the folder
    }

    void emptySaveFolderMeansTheDownloadFolder()
    {
        QStandardPaths::setTestModeEnabled(true);
        const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        QDir(downloads).removeRecursively();
        ClientFixture &f = *m_fixture;
        // Changed on a running client, so the folder has to be worked out when a file is accepted
        // and not once at startup.
        f.client->DCC_SaveDir = "";
        QTcpServer sender;
        QVERIFY(sender.listen(QHostAddress::LocalHost, 0));
        f.windows.answer = [](const QString &) { return true; };
        f.client->handleCtcp(TestEvents::ctcpQuery("alice", "DCC", QStringLiteral("SEND song.ogg %1 %2 4").arg(Loopback).arg(sender.serverPort()) + M));
        QVERIFY(sender.waitForNewConnection(5000));
        sender.nextPendingConnection()->write("data");
        FakeTransfer *transfer = f.windows.transfers.first();
        QVERIFY(QTest::qWaitFor([&] { return transfer->caption().endsWith(" [Completed]"); }, 5000));
        QVERIFY(QFile::exists(QDir(downloads).filePath("song.ogg")));
        QDir(downloads).removeRecursively();
    }

    // Questions stay open side by side while server lines go on being handled; past the limit
    // offers are dropped with a line; an answer makes room.
    void offersAreAskedSideBySide()
    {
        ClientFixture &f = *m_fixture;
        FakeIrcServer server;
        QVERIFY(f.connectTo(server));
        // Answers are kept in pendingAnswers instead of being given at once, which leaves the
        // questions open until the test calls one of the stored functions.
        f.windows.deferAnswers = true;
        const auto offerLine = [](int n) {
            return QStringLiteral(":nick%1!u@h PRIVMSG tarvex :\x01""DCC CHAT chat 3221225991 %2\x01").arg(n).arg(5000 + n);
        };
        // Six offers, from ports 5000 to 5005, against room for four open questions: nick0 to
        // nick3 are asked about, nick4 and nick5 are dropped with a line each.
        for (int n = 0; n <= 5; ++n)
            server.sendLine(offerLine(n).toUtf8());
        // Server lines are handled in order, so once this message has opened alice's window the
        // six offers before it have been dealt with. It also shows that open questions do not
        // block ordinary messages.
        server.sendLine(":alice!u@h PRIVMSG tarvex :after the offers");
        QVERIFY(QTest::qWaitFor([&] { return f.message("alice") != nullptr; }, 5000));
        QStringList asked;
        for (const auto &q : f.windows.questions)
            asked.append(q.first);
        QCOMPARE(asked, QStringList({"Accept DCC Chat From nick0 (192.0.2.7:5000)?", "Accept DCC Chat From nick1 (192.0.2.7:5001)?",
                                     "Accept DCC Chat From nick2 (192.0.2.7:5002)?", "Accept DCC Chat From nick3 (192.0.2.7:5003)?"}));
        QCOMPARE(f.console().lines.filter("too many offers").size(), 2);
        QVERIFY(!f.client->router()->isHolding());
        // One declined question frees one place, so the offer from nick6 becomes the fifth
        // question asked. Dropped offers do not come back: nick4 and nick5 are not asked about
        // later.
        f.windows.pendingAnswers.takeFirst()(OfferAnswer::Decline);
        server.sendLine(offerLine(6).toUtf8());
        QVERIFY(QTest::qWaitFor([&] { return f.windows.questions.size() == 5; }, 5000));
        QVERIFY(f.client->dccWins()->isEmpty());
    }

    // Resume: a partial file is offered to be continued; the client asks the sender with DCC
    // RESUME, connects after DCC ACCEPT, appends the rest and gives the file its final name.
    void resumeContinuesAPartialFile()
    {
        ClientFixture &f = *m_fixture;
        FakeIrcServer server;
        QVERIFY(f.connectTo(server));
        QVERIFY(QDir(m_saveDir).mkpath("."));
        QFile part(QDir(m_saveDir).filePath("f.bin.part"));
        QVERIFY(part.open(QIODevice::WriteOnly));
        // 4 of the 10 bytes offered below, so the client must ask to go on at position 4 and the
        // sender has six left to send.
        part.write("0123");
        part.close();
        QTcpServer sender;
        QVERIFY(sender.listen(QHostAddress::LocalHost, 0));
        f.windows.choose = [](const OfferQuestion &) { return OfferAnswer::Resume; };
        server.sendLine(QStringLiteral(":alice!u@localhost PRIVMSG tarvex :\x01""DCC SEND f.bin %1 %2 10\x01")
                        .arg(Loopback).arg(sender.serverPort()).toUtf8());
        QVERIFY(!server.waitFor(QRegularExpression(QStringLiteral("^PRIVMSG alice :\\x01DCC RESUME f.bin %1 4\\x01$")
                                                       .arg(sender.serverPort()))).isEmpty());
        QVERIFY(f.windows.offerQuestions.first().canResume);
        QVERIFY(f.windows.offerQuestions.first().text.contains("f.bin.part holds 4 bytes of it already."));
        // After the resume request: a connection made too early would be pending by now.
        QTest::qWait(200);
        QVERIFY(!sender.hasPendingConnections());   // nothing before the sender accepts
        // Repeats the port and position of the request, which is how the acceptance is matched to
        // the waiting transfer. One that matches nothing is merely noted, see
        // strayResumeWordsAreNoted().
        server.sendLine(QStringLiteral(":alice!u@localhost PRIVMSG tarvex :\x01""DCC ACCEPT f.bin %1 4\x01")
                        .arg(sender.serverPort()).toUtf8());
        QVERIFY(QTest::qWaitFor([&] { return sender.hasPendingConnections(); }, 5000));
        QTcpSocket *socket = sender.nextPendingConnection();
        socket->write("456789");
        FakeTransfer *transfer = f.windows.transfers.first();
        QVERIFY(QTest::qWaitFor([&] { return transfer->caption().endsWith(" [Completed]"); }, 5000));
        QFile done(QDir(m_saveDir).filePath("f.bin"));
        QVERIFY(done.open(QIODevice::ReadOnly));
        QCOMPARE(done.readAll(), QByteArray("0123456789"));
        // The partial file must be gone once "f.bin" exists; a leftover would be offered for
        // resuming the next time that name comes in.
        QVERIFY(!part.exists());
        // The acknowledgement counts the whole file.
        QVERIFY(QTest::qWaitFor([&] { return socket->bytesAvailable() >= 4 || socket->state() != QAbstractSocket::ConnectedState; }));
        // An acknowledgement is the running total as four bytes, highest first. Several may have
        // arrived, so the last four bytes are the newest: 4 kept + 6 received = 10, or 0000000a.
        // Counting just this connection would give 6.
        QCOMPARE(socket->readAll().right(4), QByteArray::fromHex("0000000a"));
    }

    // A passive offer: the client listens and answers with its own address, port and the token.
    void passiveOfferIsAnsweredWithOurPort()
    {
        ClientFixture &f = *m_fixture;
        FakeIrcServer server;
        QVERIFY(f.connectTo(server));
        f.windows.answer = [](const QString &) { return true; };
        server.sendLine(":alice!u@localhost PRIVMSG tarvex :\x01""DCC SEND p.bin 3221225991 0 5 4242\x01");
        // The answer repeats name, size and token, but puts in the client's own address, here
        // loopback, and a port it has opened. The token 4242 lets the sender match the answer to
        // its offer.
        const QString answer = server.waitFor(QRegularExpression("^PRIVMSG alice :\\x01DCC SEND p.bin 2130706433 \\d+ 5 4242\\x01$"));
        QVERIFY2(!answer.isEmpty(), qPrintable(server.lines().join('|')));
        QVERIFY(f.windows.questions.first().first.startsWith("Accept p.bin (5 bytes) from alice (192.0.2.7, passive)?"));
        // Counted by blanks from 0: PRIVMSG, alice, the marker with DCC, SEND, p.bin, the address,
        // and the port as number 6. A file name with a blank would shift the count.
        const int port = answer.section(' ', 6, 6).toInt();
        QTcpSocket socket;
        // The roles are turned round: the test plays the sender and connects to the client, then
        // writes the file over that connection.
        socket.connectToHost(QHostAddress::LocalHost, quint16(port));
        QVERIFY(socket.waitForConnected(5000));
        socket.write("hello");
        FakeTransfer *transfer = f.windows.transfers.first();
        QVERIFY(QTest::qWaitFor([&] { return transfer->caption().endsWith(" [Completed]"); }, 5000));
        QFile done(QDir(m_saveDir).filePath("p.bin"));
        QVERIFY(done.open(QIODevice::ReadOnly));
        QCOMPARE(done.readAll(), QByteArray("hello"));
    }

    // Both words refer to something that came before, a waiting offer or a resume request. With
    // neither in place they must change nothing, but the user still learns who sent them.
    void strayResumeWordsAreNoted_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("line");
        QTest::newRow("resume") << "RESUME f.bin 5000 10" << "[DCC] Ignored a request from alice to resume f.bin: no such offer is waiting";
        QTest::newRow("accept") << "ACCEPT f.bin 5000 10" << "[DCC] Ignored an acceptance from alice to resume f.bin: no resume was asked";
    }

    void strayResumeWordsAreNoted()
    {
        QFETCH(QString, query);
        QFETCH(QString, line);
        ClientFixture &f = *m_fixture;
        f.client->handleCtcp(TestEvents::ctcpQuery("alice", "DCC", query + M));
        QCOMPARE(f.console().lines, QStringList{line});
        QVERIFY(f.windows.questions.isEmpty());
    }

    void loginQueryStartsABotLogin()
    {
        ClientFixture &f = *m_fixture;
        FakeIrcServer server;
        QVERIFY(f.connectTo(server));
        // Values no login would leave in place, so the checks below prove that the query itself
        // sets the time limit and the port instead of finding them right by chance.
        f.client->bot()->setProperty("ChatTimeout", 99);
        f.client->bot()->setProperty("ChatPort", 1234);
        f.client->handleCtcp(TestEvents::ctcpQuery("alice", "login" + M, ""));
        QCOMPARE(f.client->bot()->property("ChatTimeout").toInt(), 25);
        QCOMPARE(f.client->bot()->property("ChatPort").toInt(), 0);
        // The address is kept as a number in host order, the same value the offer shows in
        // decimal: 0x7F000001 is 2130706433.
        QCOMPARE(f.client->bot()->property("LocalAddress").toUInt(), quint32(0x7F000001));
        QVERIFY(!server.waitFor(QRegularExpression("^PRIVMSG alice :\\x01DCC CHAT chat 2130706433 \\d+\\x01$")).isEmpty());
        // Unlike the queries in answeredQueries(), a login within its allowance leaves no
        // "[LOGIN]" line in the console; LOGIN shows up there when the limit is passed.
        QVERIFY(f.console().lines.filter("LOGIN").isEmpty());
        QVERIFY(f.scripts->calls.isEmpty());
    }

private:
    // Declared before the fixture on purpose of order: members are destroyed from last to first,
    // so the client is gone before its folder is deleted.
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_saveDir;
    std::unique_ptr<ClientFixture> m_fixture;
};

// Runs on a QCoreApplication without any GUI, so the tests need no display; real widgets could not
// be created here, and the fake windows stand in for them.
QTEST_GUILESS_MAIN(TestCtcp)
#include "tst_ctcp.moc"
