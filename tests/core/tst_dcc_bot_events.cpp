// DCC connection objects, transfer windows (size in words, watchdog, progress, completion,
// failure) and the bot server's users.

#include "FakeWindows.h"

#include "core/TransferText.h"
#include "core/WindowRegistry.h"
#include "protocol/BotAccounts.h"
#include "protocol/BotEngine.h"
#include "protocol/SocketRouter.h"
#include "text/Palette.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Adds nothing to its base, since the router test needs only an object whose registration can be
// looked up.
class FakeConnection : public RoutedObject
{
};

// Stands in for a logged-in user. The command handler is given just the object, so the name the
// test expects in the script calls has to come from the User property.
class FakeBotUser : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString User MEMBER user)
public:
    explicit FakeBotUser(const QString &name) : user(name) {}
    QString user;
};

} // namespace

// Most tests call the client's event handlers directly and read the result from fake windows, a
// fake user list and recorded script calls, without a network. The last two run the same events
// over real loopback sockets. Each test starts from a new client, so windows, settings and console
// lines do not carry over.
class TestDccBotEvents : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Qt Test runs this before each test and each data row. The values come back in the
        // checks: a time-out of 45 becomes a watchdog of 45000 ms, and message colour 1 is the
        // colour of chat lines.
        m_fixture = std::make_unique<ClientInFolder>(QStringList{IdentPortSetting(), "COLOR/MESSAGECOLOR=1", "DCC/DCCTIMEOUT=45"});
    }
    void cleanup() { m_fixture.reset(); }

    void sizeInWords_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("words");
        QTest::newRow("0") << qint64(0) << "0 Bytes";
        QTest::newRow("999") << qint64(999) << "999 Bytes";
        QTest::newRow("1000") << qint64(1000) << "1 Kilobytes";
        // Exact halves go to the even neighbour: 1.5 becomes 2, and 2.5 also becomes 2, while
        // 2.501 is past the half and becomes 3.
        QTest::newRow("1500 half to even") << qint64(1500) << "2 Kilobytes";
        QTest::newRow("2500 half to even") << qint64(2500) << "2 Kilobytes";
        QTest::newRow("2501") << qint64(2501) << "3 Kilobytes";
        // The unit is chosen before rounding. 999999 is below a million, so it stays in kilobytes,
        // and 999.999 is then rounded to 1000.
        QTest::newRow("999999") << qint64(999999) << "1000 Kilobytes";
        QTest::newRow("1000000") << qint64(1000000) << "1 Megabytes";
        QTest::newRow("1500000") << qint64(1500000) << "2 Megabytes";
        QTest::newRow("2500000") << qint64(2500000) << "2 Megabytes";
        QTest::newRow("3500000") << qint64(3500000) << "4 Megabytes";
        QTest::newRow("over 4 GiB") << qint64(5000000000LL) << "5000 Megabytes";
        // Megabytes are the largest unit, and the top of the 64-bit range must come through
        // without overflow: 9223372036854.78 rounds up to ...855.
        QTest::newRow("largest") << qint64(9223372036854775807LL) << "9223372036855 Megabytes";
    }

    void sizeInWords()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, words);
        QCOMPARE(SizeInWords(bytes), words);
    }

    void transferStartSetsUpTheWindow()
    {
        FakeTransfer *transfer = openTransfer();
        // The window comes from a real send of a tiny file, but the start event carries its own
        // figures, and the labels must follow the event. The path is cut to its file name, and
        // 2500000 bytes is a half that rounds to the even 2.
        m_fixture->client->handleDccFileStarted("alice", "/home/me/files/report.pdf", "10.0.0.7", 2500000, 1024,
                                                transfer, "SEND");
        QCOMPARE(transfer->caption(), "[alice] DCC SEND");
        QCOMPARE(transfer->progressMin, qint64(0));
        QCOMPARE(transfer->progressMax, qint64(2500000));
        QCOMPARE(transfer->labels[1], "10.0.0.7");
        QCOMPARE(transfer->labels[2], "report.pdf");
        QCOMPARE(transfer->labels[3], "2 Megabytes");
        QVERIFY(transfer->watchdogRunning);
        QCOMPARE(transfer->watchdogMs, 45000);
    }

    void watchdogInterval_data()
    {
        QTest::addColumn<int>("timeOut");
        QTest::addColumn<int>("watchdogMs");
        QTest::addColumn<int>("keptTimeOut");
        QTest::newRow("59 stays") << 59 << 59000 << 59;
        // From 60 seconds up the time-out is replaced by 30, and the new value is written back to
        // the client's setting. Zero and negative values also give a 30 second watchdog, but there
        // the setting keeps what it was.
        QTest::newRow("60 becomes 30 and stays so") << 60 << 30000 << 30;
        QTest::newRow("600 becomes 30") << 600 << 30000 << 30;
        QTest::newRow("1") << 1 << 1000 << 1;
        QTest::newRow("0 means 30 s") << 0 << 30000 << 0;
        QTest::newRow("negative means 30 s") << -5 << 30000 << -5;
    }

    void watchdogInterval()
    {
        QFETCH(int, timeOut);
        QFETCH(int, watchdogMs);
        QFETCH(int, keptTimeOut);
        // Set before the transfer starts, since the start event has to arm the watchdog with this
        // value.
        m_fixture->client->DCC_TimeOut = timeOut;
        FakeTransfer *transfer = openTransfer();
        m_fixture->client->handleDccFileStarted("alice", "f", "1.2.3.4", 10, 1024, transfer, "GET");
        QCOMPARE(transfer->watchdogMs, watchdogMs);
        QCOMPARE(m_fixture->client->DCC_TimeOut, keptTimeOut);
    }

    void progressIsClampedAndRearmsTheWatchdog_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<qint64>("chunk");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("adds") << qint64(100) << qint64(200) << qint64(300);
        // 900 + 500 would be 1400, so the bar stops at the maximum of 1000.
        QTest::newRow("clamped at the maximum") << qint64(900) << qint64(500) << qint64(1000);
        // From one below the maximum the bar is no longer moved, even though 999 + 1 would just
        // fit.
        QTest::newRow("maximum minus one stays") << qint64(999) << qint64(1) << qint64(999);
        QTest::newRow("at the maximum stays") << qint64(1000) << qint64(5) << qint64(1000);
    }

    void progressIsClampedAndRearmsTheWatchdog()
    {
        QFETCH(qint64, value);
        QFETCH(qint64, chunk);
        QFETCH(qint64, expected);
        FakeTransfer *transfer = openTransfer();
        m_fixture->client->handleDccFileStarted("alice", "f", "1.2.3.4", 1000, 1024, transfer, "GET");
        // Put straight into the fake, so a row can begin at any point of the bar without a series
        // of earlier chunks.
        transfer->value = value;
        m_fixture->client->handleDccProgress(chunk, transfer);
        QCOMPARE(transfer->value, expected);
        // Each row expects one restart, also where the bar stays put: arriving data shows that the
        // peer is alive whatever the bar does. Starting the watchdog does not count as a restart.
        QCOMPARE(transfer->watchdogRestarts, 1);
    }

    void completionFillsTheBarAndStopsTheWatchdog()
    {
        FakeTransfer *transfer = openTransfer();
        ClientManager &c = *m_fixture->client;
        // The size is above the 32-bit range, so a cut-off anywhere between the event and the bar
        // would show. Only 1000 bytes are reported before the end, so it is the completion event
        // that has to fill the bar.
        c.handleDccFileStarted("alice", "f", "1.2.3.4", 6000000000LL, 1024, transfer, "GET");
        c.handleDccProgress(1000, transfer);
        c.handleDccFileDone("alice", "f", "1.2.3.4", 6000000000LL, transfer);
        QCOMPARE(transfer->value, qint64(6000000000LL));
        QCOMPARE(transfer->caption(), "[alice] DCC GET [Completed]");
        QVERIFY(!transfer->watchdogRunning);
    }

    void failedBotLoginIsOneConsoleLine()
    {
        ClientManager &c = *m_fixture->client;
        // The login name holds an escape byte that could steer a terminal. It must reach the
        // console as a question mark, while the printable "[2J" after it stays as text.
        Q_EMIT c.bot()->onLoginFailed("al\x1b[2Jice", "192.0.2.7", "mallory", "wrong account name or password (2 of 5)");
        QCOMPARE(m_fixture->console().lines,
                 QStringList{"[BOT] Failed login as \"al?[2Jice\" from 192.0.2.7 (mallory): wrong account name or "
                             "password (2 of 5)"});
        QCOMPARE(m_fixture->console().styles.last().colour, PaletteColour(4));
    }

    void failureIsShownInTheWindowAndTheConsole()
    {
        FakeTransfer *transfer = openTransfer();
        ClientManager &c = *m_fixture->client;
        c.handleDccFileStarted("alice", "f", "1.2.3.4", 100, 1024, transfer, "GET");
        c.handleDccFailed("Peer closed early at 10 of 100 bytes", transfer);
        QCOMPARE(transfer->failure, "Peer closed early at 10 of 100 bytes");
        QVERIFY(!transfer->watchdogRunning);
        // The window gets the bare reason. The console line puts the window's caption in front,
        // since several transfers may report there.
        QCOMPARE(m_fixture->console().last(), "* DCC: [alice] DCC GET: Peer closed early at 10 of 100 bytes");
        QCOMPARE(m_fixture->console().styles.last().colour, PaletteColour(4));
    }

    void chatLinesAndEnd()
    {
        m_fixture->client->StartDccChat("bob");
        FakeChat *chat = m_fixture->windows.chats.last();
        // Gives the window a known caption, so that the suffix added on closing can be compared
        // exactly.
        chat->setCaption("DCC Chat bob");
        ClientManager &c = *m_fixture->client;
        c.handleDccWindowOutput("<bob> hi there", chat);
        QCOMPARE(chat->out.lines, QStringList({"<bob> hi there"}));
        QCOMPARE(chat->out.styles.first().colour, PaletteColour(1));
        c.handleDccChatClosed("bob", chat);
        QCOMPARE(chat->caption(), "DCC Chat bob [Session Closed]");
        QVERIFY(chat->locked);
        // Closing the session locks the window but does not take it off the client's list, so the
        // text can still be read.
        QCOMPARE(c.dccWins()->size(), 1);
    }

    void eventsForUnknownWindowsAreIgnored()
    {
        ClientManager &c = *m_fixture->client;
        // An object that is no window of the client, as when an event arrives late. Each handler
        // must pass over it, and progress must also bear a null pointer, without a console line.
        QObject stranger;
        c.handleDccWindowOutput("x", &stranger);
        c.handleDccChatClosed("x", &stranger);
        c.handleDccFileStarted("x", "f", "h", 1, 1, &stranger, "GET");
        c.handleDccProgress(1, nullptr);
        c.handleDccFileDone("x", "f", "h", 1, &stranger);
        c.handleDccFailed("x", &stranger);
        QVERIFY(m_fixture->console().lines.isEmpty());
    }

    void connectionObjectsAreRegisteredWithTheRouter()
    {
        ClientManager &c = *m_fixture->client;
        FakeConnection connection;
        // Adding and removing form a pair. The removal comes while the connection still exists, so
        // the router is not left holding a pointer to a dead object.
        c.handleDccConnectionAdded(&connection);
        QVERIFY(c.router()->IsRegistered(&connection));
        c.handleDccConnectionRemoved(&connection);
        QVERIFY(!c.router()->IsRegistered(&connection));
    }

    void twoBotUsers()
    {
        ClientManager &c = *m_fixture->client;
        FakeBotUserList &list = m_fixture->windows.botUsers;
        // These signals carry the user's name and number, but not the host that is passed to the
        // join handler.
        QSignalSpy joined(&c, &ClientManager::onBotConnection);
        QSignalSpy left(&c, &ClientManager::onBotDisconnection);
        FakeBotUser ann("ann"), ben("ben");

        c.handleBotUserJoined("ann", "ann.example", 1);
        c.handleBotUserJoined("ben", "ben.example", 2);
        QCOMPARE(joined.size(), 2);
        QCOMPARE(joined.at(1), QVariantList({"ben", 2}));
        QCOMPARE(list.users.size(), 2);
        QCOMPARE(list.users.at(0).text, "ann");
        QCOMPARE(list.users.at(1).text, "ben");

        // The commands are interleaved to show that each goes to its own user's entry. An entry
        // keeps just the latest one, so ann's "op" gives way to "kick", while the scripts receive
        // all three in order.
        c.handleBotUserCommand(&ann, "op", "#c ann");
        c.handleBotUserCommand(&ben, "say", "hello");
        c.handleBotUserCommand(&ann, "kick", "#c bob");
        QCOMPARE(list.users.at(0).lastCommand, "<kick> #c bob");
        QCOMPARE(list.users.at(1).lastCommand, "<say> hello");
        QCOMPARE(m_fixture->scripts->calls, QStringList({"onBotCommands(ann|op|#c ann)", "onBotCommands(ben|say|hello)",
                                                         "onBotCommands(ann|kick|#c bob)"}));

        c.handleBotUserParted("ann", 1);
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first(), QVariantList({"ann", 1}));
        QCOMPARE(list.users.size(), 1);
        // With ann gone, ben moves up to the first place, so entries have to be found by key and
        // not by a remembered position.
        QCOMPARE(list.users.first().key, "ben");

        // A second join under a listed name must not add another row.
        c.handleBotUserJoined("ben", "other.example", 2);   // the same name again: still one entry
        QCOMPARE(list.users.size(), 1);
    }

    void sentFileRunsOverLoopback()
    {
        ClientFixture &f = *m_fixture;
        FakeIrcServer server;
        QVERIFY(f.connectTo(server));
        QFile file(m_fixture->folder.filePath("photo.jpg"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Large enough that the data will hardly arrive in one read, so the transfer goes through
        // several chunks and acknowledgements.
        const QByteArray content(200000, 'p');
        file.write(content);
        file.close();

        f.client->SendFilesTo("bob", {file.fileName()});
        FakeTransfer *transfer = f.windows.transfers.last();
        QVERIFY(transfer->shown);
        // The port is known only from the offer, so the pattern captures it. The doubled backslash
        // hands \x01 to the regular expression, which reads at most two hex digits there, so the D
        // of "DCC" stays a letter.
        const QRegularExpression offerLine("^PRIVMSG bob :\\x01DCC SEND photo.jpg 2130706433 (\\d+) 200000\\x01$");
        const QString offer = server.waitFor(offerLine);
        QVERIFY(!offer.isEmpty());

        QTcpSocket peer;
        peer.connectToHost(QHostAddress::LocalHost, quint16(offerLine.match(offer).captured(1).toInt()));
        QByteArray received;
        // Connecting to the signal after connectToHost loses nothing, since the socket only makes
        // progress once the event loop runs.
        connect(&peer, &QTcpSocket::readyRead, this, [&] {
            received += peer.readAll();
            // A DCC receiver acknowledges the total received so far, not the last chunk, as four
            // bytes with the highest first: 200000 is sent as 00 03 0D 40.
            const quint32 total = quint32(received.size());
            const char ack[4] = {char(total >> 24), char(total >> 16), char(total >> 8), char(total)};
            peer.write(ack, 4);
        });
        // Waits on the caption, because completion is the last thing the window shows, and the
        // checks below rely on the final state.
        QVERIFY(QTest::qWaitFor([&] { return transfer->caption().endsWith(" [Completed]"); }, 10000));
        QCOMPARE(received, content);
        QCOMPARE(transfer->caption(), "[bob] DCC SEND [Completed]");
        QCOMPARE(transfer->labels[1], "127.0.0.1");
        QCOMPARE(transfer->labels[2], "photo.jpg");
        QCOMPARE(transfer->labels[3], "200 Kilobytes");
        QCOMPARE(transfer->value, qint64(200000));
        // How many chunks TCP makes of the data is not fixed, so only a lower bound can be tested.
        QVERIFY(transfer->watchdogRestarts >= 1);
        QVERIFY(!transfer->watchdogRunning);
    }

    void botUsersLogInOverLoopback()
    {
        ClientFixture &f = *m_fixture;
        BotAccounts accounts(m_fixture->folder.filePath("tarvex2.ini"));
        // The accounts are stored in the client's folder before the first login, because the bot
        // has to find them there when it checks a password.
        QVERIFY(accounts.setAccount("ann", "ann pass", 1, 1000));
        QVERIFY(accounts.setAccount("ben", "ben pass", 1, 1000));
        FakeIrcServer server;
        QVERIFY(f.connectTo(server));
        QSignalSpy joined(f.client.get(), &ClientManager::onBotConnection);

        // Each user asks for a login over IRC, takes the bot's chat offer and logs in.
        const auto logIn = [&](const QString &nick, const QByteArray &password) -> std::unique_ptr<QTcpSocket> {
            // The request goes through the IRC server under the user's nick, and the bot's offer
            // comes back as a message to that same nick, which the pattern therefore includes.
            server.sendLine(QStringLiteral(":%1!u@h PRIVMSG tarvex :\x01LOGIN\x01").arg(nick).toUtf8());
            const QRegularExpression offerLine(QStringLiteral("^PRIVMSG %1 :\\x01DCC CHAT chat 2130706433 (\\d+)\\x01$").arg(nick));
            const QString offer = server.waitFor(offerLine);
            // Each step that fails gives back a null pointer, so the QVERIFY on the result fails
            // instead of the test going on without a login.
            if (offer.isEmpty())
                return nullptr;
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, quint16(offerLine.match(offer).captured(1).toInt()));
            // Waits for one whole line, checks how it begins and only then replies. A wrong or
            // missing prompt gives false, and nothing is sent.
            const auto answer = [&](const QByteArray &prompt, const QByteArray &reply) {
                if (!QTest::qWaitFor([&] { return socket->canReadLine(); }, 5000)
                    || !socket->readLine().trimmed().startsWith(prompt))
                    return false;
                socket->write(reply + "\r\n");
                return true;
            };
            // The order matters: through the short circuit the password is sent only after the
            // name's prompt was met and answered.
            if (!answer("Account name", nick.toUtf8()) || !answer("Password", password))
                return nullptr;
            // The caller takes over the socket and has to keep it, since destroying it would close
            // the connection and end the session.
            return socket;
        };
        std::unique_ptr<QTcpSocket> ann = logIn("ann", "ann pass");
        QVERIFY(ann);
        // Waiting for ann before ben begins fixes the numbering, so ann is user 1 and ben user 2.
        QVERIFY(QTest::qWaitFor([&] { return joined.size() == 1; }, 5000));
        std::unique_ptr<QTcpSocket> ben = logIn("ben", "ben pass");
        QVERIFY(ben);
        QVERIFY(QTest::qWaitFor([&] { return joined.size() == 2; }, 5000));
        QCOMPARE(joined.at(1).at(1).toInt(), 2);

        FakeBotUserList &list = f.windows.botUsers;
        QCOMPARE(list.users.size(), 2);
        // The line is split at its first space: "op" is the command and "#c ann", with its inner
        // space, stays one argument string.
        ann->write("op #c ann\r\n");
        ben->write("say hello there\r\n");
        QVERIFY(QTest::qWaitFor([&] { return f.scripts->calls.size() == 2; }, 5000));
        QCOMPARE(list.users.at(0).lastCommand, "<op> #c ann");
        QCOMPARE(list.users.at(1).lastCommand, "<say> hello there");
        QCOMPARE(f.scripts->calls, QStringList({"onBotCommands(ann|op|#c ann)", "onBotCommands(ben|say|hello there)"}));

        QSignalSpy left(f.client.get(), &ClientManager::onBotDisconnection);
        // Hanging up without any command has to count as leaving: the signal names user 1, and
        // only ann's row goes.
        ann->disconnectFromHost();
        QVERIFY(QTest::qWaitFor([&] { return left.size() == 1; }, 5000));
        QCOMPARE(left.first(), QVariantList({"ann", 1}));
        QCOMPARE(list.users.size(), 1);
        QCOMPARE(list.users.first().key, "ben");
    }

private:
    // Opens a transfer window the way a user would, by sending a real file to alice, and returns
    // the newest one. The tests then feed the handlers their own names and sizes, so the file's
    // content plays no part.
    FakeTransfer *openTransfer()
    {
        QFile file(m_fixture->folder.filePath("payload"));
        if (file.open(QIODevice::WriteOnly))
            file.write("x");
        // Closing flushes the buffered byte to disk before the client opens the file for sending.
        file.close();
        m_fixture->client->SendFilesTo("alice", {file.fileName()});
        return m_fixture->windows.transfers.last();
    }

    // Made in init and released in cleanup, so it is null between tests, and pointers taken from
    // it must not outlive the test.
    std::unique_ptr<ClientInFolder> m_fixture;
};

// No GUI application is needed, as the windows are fakes, but the core application's event loop
// still drives the sockets and timers.
QTEST_GUILESS_MAIN(TestDccBotEvents)
#include "tst_dcc_bot_events.moc"
