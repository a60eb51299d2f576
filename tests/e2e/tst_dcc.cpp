// DCC between the whole client and a peer on the same real server: a chat and a file offered
// by the peer and accepted by the user, and a file the user sends to the peer.
#include "DccPeer.h"
#include "E2eFixture.h"
#include "tests/support/RequireServer.h"

#include "core/DccOffer.h"
#include "core/TransferList.h"
#include "core/WindowRegistry.h"
#include "windows/DccChatWindow.h"
#include "windows/DccTransferWindow.h"
#include "windows/InputLine.h"
#include "windows/RichTextView.h"
#include "windows/WindowsCommon.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QRandomGenerator>
#include <QTest>

namespace {

// Seeding the generator with the size makes the content repeat from run to run, so a failed
// comparison can be reproduced; two calls with the same size give the same bytes.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(size);
    // The upper bound is excluded, so values run from 0 to 255, and every uninitialized byte is
    // overwritten.
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// Returns the path only if the file opened and took every byte, otherwise an empty string, which
// callers can test. The file is closed on return, before anyone sends it.
QString writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() ? path : QString();
}

// A file that cannot be opened reads as empty, so a comparison with non-empty content fails
// instead of needing its own error check.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each test builds its own fixture and peer, so connections, questions and windows do not carry
// over; the file picker is shared beyond them and is reset in cleanup().
class TestDcc : public QObject
{
    Q_OBJECT

    // A connected client that answers Yes, and a DCC-capable peer on the same server.
    static bool setUp(E2eFixture &fixture, DccPeer &peer)
    {
        // The answer is in place before the peer connects, so no offer from it can come first.
        // Failures are returned, not reported, so callers wrap the call in QVERIFY.
        fixture.answer = [](const QString &) { return true; };
        if (!fixture.startServer() || !fixture.connectFromMenu())
            return false;
        return peer.connectTo(fixture.server().host(), fixture.server().port(), QStringLiteral("peer"));
    }

    // Polls for up to five seconds until exactly one DCC window is registered and it is of the
    // wanted type. With none, several or another type it returns null, so callers check the
    // pointer, not the wait.
    template <class Window>
    static Window *onlyDccWindow(E2eFixture &fixture)
    {
        Window *window = nullptr;
        QTest::qWaitFor([&] {
            WindowRegistry *wins = fixture.client().dccWins();
            window = wins->size() == 1 ? qobject_cast<Window *>(wins->at(0)->windowObject()) : nullptr;
            return window != nullptr;
        }, 5000);
        return window;
    }

private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_SERVER(NgircdServer);
    }

    // Qt Test runs this after each test, even one that stopped at a failed check, so a picker set
    // by one test cannot answer in the next.
    void cleanup() { Common::SetFilePickerForTests({}); }

    void chatOfferedByPeerIsAcceptedAndCarriesLines()
    {
        E2eFixture fixture;
        DccPeer peer;
        QVERIFY(setUp(fixture, peer));
        peer.engine.OfferChat(QStringLiteral("tester"), peer.window());
        DccChatWindow *chat = onlyDccWindow<DccChatWindow>(fixture);
        QVERIFY(chat);
        QCOMPARE(fixture.questions.size(), 1);
        QCOMPARE(fixture.questions.first().second, QStringLiteral("Tarvex: DCC Chat"));
        // The question names where the chat would go; a peer on this machine needs no warning.
        QVERIFY2(QRegularExpression(QStringLiteral("^Accept DCC Chat From peer \\(127\\.0\\.0\\.1:\\d+\\)\\?$"))
                     .match(fixture.questions.first().first).hasMatch(),
                 qPrintable(fixture.questions.first().first));
        // The client's window can exist before the peer's end is up, so the test waits for the
        // peer before typing a line.
        QVERIFY(QTest::qWaitFor([&] { return peer.live == 1; }, 5000));

        E2eFixture::type(chat->inputLine(), QStringLiteral("hello over dcc"));
        QVERIFY(QTest::qWaitFor([&] { return !peer.chatLines.isEmpty(); }, 5000));
        QCOMPARE(peer.chatLines.first(), QStringLiteral("<tester>   hello over dcc"));
        peer.engine.SendChatLine(QStringLiteral("and back"), peer.handle());
        QVERIFY(E2eFixture::waitForText(chat->outputView(), QStringLiteral("and back")));
    }

    // The frame's real question box holds nothing up: what the server sends meanwhile is shown.
    void questionBoxHoldsNothingUp()
    {
        E2eFixture::Settings settings;
        // setUp() is not used here because it installs an automatic answer; this test needs the
        // box to stay open until it clicks Yes itself.
        settings.realQuestions = true;
        E2eFixture fixture(settings);
        DccPeer peer;
        QVERIFY(fixture.startServer() && fixture.connectFromMenu());
        QVERIFY(peer.connectTo(fixture.server().host(), fixture.server().port(), QStringLiteral("peer")));
        peer.engine.OfferChat(QStringLiteral("tester"), peer.window());
        // A QPointer turns null if the box is deleted, so later checks do not hold a dangling
        // pointer.
        QPointer<QMessageBox> box;
        QVERIFY(QTest::qWaitFor([&] {
            box = fixture.frame().findChild<QMessageBox *>(QStringLiteral("OfferQuestion"));
            return box && box->isVisible();
        }, 5000));
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(box->text().startsWith(QStringLiteral("Accept DCC Chat From peer (127.0.0.1:")));
        peer.irc.send("PRIVMSG tester :while you decide");
        QVERIFY(QTest::qWaitFor([&] { return fixture.message(QStringLiteral("peer")) != nullptr; }, 5000));
        // The box is still open after the private message was shown, which proves the message did
        // not have to wait for the answer.
        QVERIFY(box->isVisible());
        box->button(QMessageBox::Yes)->click();
        QVERIFY(onlyDccWindow<DccChatWindow>(fixture));
        QVERIFY(QTest::qWaitFor([&] { return peer.live == 1; }, 5000));
    }

    void fileOfferedByPeerIsAcceptedIntoTheSaveFolder()
    {
        E2eFixture fixture;
        DccPeer peer;
        QVERIFY(setUp(fixture, peer));
        // 307217 bytes: 300 times the 1024 given to SendFile, with 17 left over, so the transfer
        // does not end on a whole multiple.
        const QByteArray content = randomBytes(300 * 1024 + 17);
        QTemporaryDir outbox;
        const QString path = writeFile(outbox.filePath(QStringLiteral("holiday photos.tar")), content);
        QVERIFY(!path.isEmpty());
        peer.engine.SendFile(QStringLiteral("tester"), path, content.size(), 1024, peer.window());

        DccTransferWindow *transfer = onlyDccWindow<DccTransferWindow>(fixture);
        QVERIFY(transfer);
        QCOMPARE(fixture.questions.size(), 1);
        QCOMPARE(fixture.questions.first().second, QStringLiteral("Tarvex: DCC"));
        // Only the start is compared, because the port that follows the address differs between
        // runs.
        QVERIFY2(fixture.questions.first().first.startsWith(
                     QStringLiteral("Accept holiday photos.tar (%1 bytes) from peer (127.0.0.1:").arg(content.size())),
                 qPrintable(fixture.questions.first().first));
        QVERIFY(QTest::qWaitFor([&] { return peer.filesDone == 1; }, 15000));
        // The single saved file is taken under whatever name it has; this test checks its content,
        // not its name.
        const QStringList saved = QDir(fixture.downloads()).entryList(QDir::Files);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(readFile(QDir(fixture.downloads()).filePath(saved.first())), content);
        // The peer can finish before the client's window has shown the last progress, so this is
        // waited for and not read once.
        QVERIFY(QTest::qWaitFor([&] { return transfer->progressValue() == content.size(); }, 5000));
    }

    void fileSentToPeerArrivesWhole()
    {
        E2eFixture fixture;
        DccPeer peer;
        QVERIFY(setUp(fixture, peer));
        const QByteArray content = randomBytes(200 * 1024 + 3);
        QTemporaryDir outbox, inbox;
        const QString path = writeFile(outbox.filePath(QStringLiteral("notes.txt")), content);
        QVERIFY(!path.isEmpty());
        // The picker and the nick prompt are replaced before the toolbar action is triggered,
        // since nobody is there to answer either one.
        Common::SetFilePickerForTests([path] { return QStringList{path}; });
        fixture.frame().setNickPromptForTests([](const QString &, const QString &) { return QStringLiteral("peer"); });
        fixture.frame().toolbarButton(QStringLiteral("dcc send"))->trigger();

        const QString line = peer.irc.waitFor(QRegularExpression(QStringLiteral("PRIVMSG peer :\x01" "DCC SEND ")));
        QVERIFY2(!line.isEmpty(), "no offer reached the peer");
        // The literal is split because a \x escape takes in every hex digit after it, and D and C
        // are hex digits.
        const QString marker = QStringLiteral("\x01" "DCC ");
        // The parser gets what follows the marker, so the text begins "SEND notes.txt". The result
        // is optional and must be checked before it is dereferenced.
        const std::optional<DccOffer> offer = DccOffer::parse(QStringLiteral("tester"), line.mid(line.indexOf(marker) + marker.size()));
        QVERIFY(offer);
        QCOMPARE(offer->fileName, QStringLiteral("notes.txt"));
        QCOMPARE(offer->size, qint64(content.size()));
        // A separate folder keeps the received file from overwriting the source, which has the
        // same name.
        const QString target = inbox.filePath(QStringLiteral("notes.txt"));
        peer.engine.AcceptFile(QStringLiteral("tester"), target, offer->size, offer->address, offer->port, 1024, peer.window());
        QVERIFY(QTest::qWaitFor([&] { return peer.filesDone == 1; }, 15000));
        QCOMPARE(readFile(target), content);
        QVERIFY(peer.failures.isEmpty());
    }

    // Through the real server: the sender's whole prefix reaches the auto-accept list, and the
    // File Transfers list shows the transfer.
    void fileFromAListedSenderComesInUnasked()
    {
        E2eFixture fixture;
        DccPeer peer;
        QVERIFY(setUp(fixture, peer));
        fixture.client().setProperty("DCC_AutoAccept", true);
        // "?*": a host of one character or more, which only the whole prefix has.
        fixture.client().setProperty("DCC_AutoAcceptMasks", QStringLiteral("carol peer!?*@?*"));
        const QByteArray content = randomBytes(64 * 1024);
        QTemporaryDir outbox;
        const QString path = writeFile(outbox.filePath(QStringLiteral("minutes.txt")), content);
        peer.engine.SendFile(QStringLiteral("tester"), path, content.size(), 1024, peer.window());
        QVERIFY(QTest::qWaitFor([&] { return peer.filesDone == 1; }, 15000));
        // setUp() would have answered Yes to a question, so a finished transfer alone proves
        // nothing; the empty list shows that the mask let the file in.
        QVERIFY(fixture.questions.isEmpty());
        QCOMPARE(readFile(QDir(fixture.downloads()).filePath(QStringLiteral("minutes.txt"))), content);
        TransferList *list = TransfersOf(fixture.client());
        QCOMPARE(list->rowCount(), 1);
        // The peer's count and the client's list are updated at opposite ends, so the completed
        // state may come a little later.
        QVERIFY(QTest::qWaitFor([&] { return list->at(0)->state == TransferList::State::Completed; }, 5000));
        QCOMPARE(list->at(0)->nick, QStringLiteral("peer"));
        QVERIFY(!list->at(0)->sending);
    }

    void malformedOfferFromPeerIsNamedInTheConsole()
    {
        E2eFixture fixture;
        DccPeer peer;
        QVERIFY(setUp(fixture, peer));
        // Sent as a raw line instead of through the peer's engine, so that the offer can carry
        // port 70000, above the limit of 65535.
        peer.irc.send("PRIVMSG tester :\x01" "DCC SEND f.txt 2130706433 70000 10\x01");
        QVERIFY(E2eFixture::waitForText(fixture.consoleText(), QStringLiteral(
                    "[DCC] Ignored a malformed DCC query from peer: port 70000 is not a port number (0 to 65535)")));
        // Checked only after the console line has appeared: by then the client has dealt with the
        // offer, whereas an earlier check could pass before it arrived.
        QVERIFY(fixture.questions.isEmpty());
    }
};

// The moc include after this is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestDcc)
#include "tst_dcc.moc"
