/*
 * Runs a client against a local server fixture and checks its DCC chat and transfer windows while
 * a peer takes the other end. A test starts a chat or a send through the frame or the file picker
 * hook, and nextOffer() reads the offer back from the lines the server recorded. A DccPeer or a
 * bare QTcpSocket then connects to the address and port in that offer, so the offer has to be read
 * first. Results come through the event loop and are therefore mostly polled: captions, rate
 * texts, the peer's counters, the window registry. The file picker hook outlives a single test and
 * is cleared in cleanup().
 */
#include "ClientFixture.h"

#include "core/DccOffer.h"
#include "core/DccSendQueue.h"
#include "core/TransferList.h"
#include "protocol/DccProtocol.h"
#include "protocol/DccEngine.h"
#include "protocol/SocketRouter.h"
#include "windows/DccChatWindow.h"
#include "windows/DccTransferWindow.h"
#include "windows/InputLine.h"
#include "windows/QueryWindow.h"
#include "windows/RichTextView.h"
#include "windows/ChannelWindow.h"
#include "windows/ConsoleWindow.h"
#include "windows/NickList.h"
#include "windows/WindowsCommon.h"
#include "tests/support/DccRouting.h"

#include <QFile>
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QUrl>
#include <QDragEnterEvent>
#include <QPointer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

// The other end of the client's DCC connections: a DccEngine of its own with its router.
class DccPeer : public QObject
{
public:
    DccPeer()
    {
        // The routing helper gets live to keep up to date; nothing in this class changes it. The
        // tests wait for 1 once a chat is connected and for 0 once it is closed.
        RouteDccConnections(engine, router, this, live);
        connect(&engine, &DccEngine::onWindowOutput, this, [this](const QString &line, QObject *) { lines << line; });
        connect(&engine, &DccEngine::onDCCFileDone, this, [this] { ++done; });
    }
    // Hands the engine a plain QObject in place of a real window. The hWnd property carries the
    // number that handle() later reads back for CloseConnection(). Repeated calls return the same
    // object and number, so one peer stands for one window.
    QObject *newWindow()
    {
        window.setProperty("hWnd", quint32(0x7fff0001));
        return &window;
    }
    // Gives 0 until newWindow() has set the property.
    quint32 handle() const { return window.property("hWnd").toUInt(); }

    DccEngine engine;
    SocketRouter router;
    QObject window;
    QStringList lines;
    int live = 0;
    // Goes up once per onDCCFileDone signal, so a test can tell one finished file from two.
    int done = 0;
};

// Counts the paint events a widget gets.
class PaintCounter : public QObject
{
public:
    // The count belongs to the caller and is held by reference, so it has to outlive this filter.
    // The widget becomes the filter's parent.
    PaintCounter(QWidget *widget, int &paints) : QObject(widget), m_paints(paints) { widget->installEventFilter(this); }
    // Returning false passes the event on, so the widget still paints itself while it is being
    // counted.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_paints;
        return false;
    }

private:
    int &m_paints;
};

// The DCC chat and transfer windows with the client's real DCC engine on one side and a second
// DccEngine (or a silent socket) as the peer, over loopback.
class TestDccWindows : public QObject
{
    Q_OBJECT

    // Waits for the next offer the client sends to `nick` through the server.
    static std::optional<DccOffer> nextOffer(ClientFixture &fixture, const QString &type, int skip = 0)
    {
        // The literal is split after \x01 because D and C are hex digits: written in one piece,
        // the escape would swallow the letters of DCC.
        const QString marker = QStringLiteral(":\x01" "DCC ");
        // Any type other than CHAT is searched for as a file offer.
        const DccOffer::Kind kind = type == QLatin1String("CHAT") ? DccOffer::Kind::Chat : DccOffer::Kind::Send;
        std::optional<DccOffer> found;
        // Each poll scans the recorded lines again from the first, so an offer sent before this
        // call is found too. To reach a later one the caller passes skip: with skip = 1 the first
        // match raises seen to 1 and the second is returned.
        QTest::qWaitFor([&] {
            int seen = 0;
            for (const QString &line : fixture.server().lines()) {
                const qsizetype start = line.indexOf(marker);
                if (start < 0)
                    continue;
                // The text after the marker's six characters starts at the offer's type word. The
                // nick handed in is the client's own, since the client is the one offering.
                const std::optional<DccOffer> offer = DccOffer::parse(QStringLiteral("tester"), line.mid(start + marker.size()));
                // The order of the tests matters: seen goes up just for a parsed offer of the
                // wanted kind, so a CHAT offer does not shift the count of SEND offers.
                if (offer && offer->kind == kind && seen++ == skip) {
                    found = offer;
                    return true;
                }
            }
            return false;
        }, 5000);
        // Still empty when five seconds pass without a match, so callers check it before using the
        // address.
        return found;
    }

    // Creates a file of exactly size bytes and returns its path, or an empty string when the file
    // cannot be opened. The content is the same byte throughout, so a shorter file made here is
    // also a valid beginning of a longer one.
    static QString writeFile(const QTemporaryDir &dir, const QString &name, qint64 size)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        QByteArray block(64 * 1024, 'x');
        // The last block is cut to what is left: 307217 bytes are four blocks of 65536 and one of
        // 45073, after which left is negative and the loop ends. Size 0 skips the loop and leaves
        // an empty file.
        for (qint64 left = size; left > 0; left -= block.size())
            file.write(block.constData(), std::min<qint64>(left, block.size()));
        // The QFile closes as it goes out of scope, so the content is written out before the
        // caller offers the file.
        return path;
    }

    // Returns null unless the registry holds exactly one window and that is a transfer window, so
    // a caller's null check also covers a missing or surplus window.
    static DccTransferWindow *onlyTransferWindow(ClientFixture &fixture)
    {
        WindowRegistry *wins = fixture.client().dccWins();
        return wins->size() == 1 ? qobject_cast<DccTransferWindow *>(wins->at(0)->windowObject()) : nullptr;
    }

    // Sends the file at path to bob as the file picker's choice; the transfer window that opens.
    static DccTransferWindow *sendToBob(ClientFixture &fixture, const QString &path)
    {
        // The path is captured by value because the hook stays installed after this function
        // returns, until cleanup() or the next call replaces it.
        Common::SetFilePickerForTests([path] { return QStringList{path}; });
        Common::PickFilesAndSend(fixture.client(), &fixture.frame(), QStringLiteral("bob"));
        return onlyTransferWindow(fixture);
    }

    // Starts a chat with bob from the toolbar and lets the peer accept the offer found on the
    // server. It takes the registry's first window, so it must run before other DCC windows are
    // opened. Null means that no offer came. The connection may still be pending on return, which
    // is why callers wait for peer.live.
    static DccChatWindow *startChat(ClientFixture &fixture, DccPeer &peer)
    {
        fixture.frame().setNickPromptForTests([](const QString &, const QString &) { return QStringLiteral("bob"); });
        fixture.frame().toolbarButton(QStringLiteral("dcc chat"))->trigger();
        const std::optional<DccOffer> offer = nextOffer(fixture, QStringLiteral("CHAT"));
        if (!offer)
            return nullptr;
        peer.engine.AcceptChat(QStringLiteral("tester"), offer->address, offer->port, peer.newWindow());
        return qobject_cast<DccChatWindow *>(fixture.client().dccWins()->at(0)->windowObject());
    }

    // Goes through real key events, so the line's own Return handling decides where the text is
    // sent.
    static void type(InputLine *input, const QString &text)
    {
        QTest::keyClicks(input, text);
        QTest::keyClick(input, Qt::Key_Return);
    }

private Q_SLOTS:
    // Qt Test calls this after each test function and data row, also after a failed one, so a
    // picker set by one test cannot answer for the next.
    void cleanup() { Common::SetFilePickerForTests({}); }

    // A line with a slash command goes to the server and plain text goes to the chat partner.
    // After that the peer hangs up, and the test checks what is left of the window.
    void chatEnterRules()
    {
        ClientFixture fixture;
        QVERIFY2(fixture.server().isListening(), qPrintable(fixture.server().errorString()));
        QVERIFY(fixture.connectToServer());
        DccPeer peer;
        DccChatWindow *chat = startChat(fixture, peer);
        QVERIFY(chat);
        // The tag is the window handle in decimal, the same form the registry uses for its keys.
        QCOMPARE(chat->tag(), QString::number(chat->handle()));
        QCOMPARE(chat->caption(), QStringLiteral("[bob] DCC Chat"));
        // The peer has to be connected before anything is typed, or there would be no one to
        // receive the text.
        QVERIFY(QTest::qWaitFor([&] { return peer.live == 1; }, 5000));

        // The command is typed before the plain text on purpose: had it gone over the chat, it
        // would reach the peer ahead of hello and the comparison with a one-line list would fail.
        type(chat->inputLine(), QStringLiteral("/whois carol"));
        QVERIFY(!fixture.server().waitForLine(QStringLiteral("WHOIS")).isEmpty());
        type(chat->inputLine(), QStringLiteral("hello"));
        QVERIFY(QTest::qWaitFor([&] { return !peer.lines.isEmpty(); }, 5000));
        QCOMPARE(peer.lines, QStringList{QStringLiteral("<tester>   hello")});   // the command never went over the chat
        QCOMPARE(chat->outputView()->allText(), QStringLiteral("[[tester]]   hello"));

        // The peer ends the chat: the input is locked, the window stays registered.
        peer.engine.CloseConnection(peer.handle());
        QVERIFY(QTest::qWaitFor([&] { return chat->caption().endsWith(QStringLiteral(" [Session Closed]")); }, 5000));
        QCOMPARE(chat->caption(), QStringLiteral("[bob] DCC Chat [Session Closed]"));
        QVERIFY(chat->inputLine()->isReadOnly());
        // Up still recalls the last sent line in the locked input, so the text can be read there
        // although typed keys no longer change it.
        QTest::keyClick(chat->inputLine(), Qt::Key_Up);
        QCOMPARE(chat->inputLine()->text(), QStringLiteral("hello"));
        QTest::keyClicks(chat->inputLine(), QStringLiteral("more"));
        QCOMPARE(chat->inputLine()->text(), QStringLiteral("hello"));
        // A chat ended by the peer remains in the registry until closeWindow() takes it out.
        QCOMPARE(fixture.client().dccWins()->size(), 1);

        chat->closeWindow();
        QVERIFY(fixture.client().dccWins()->isEmpty());
    }

    void inputLineTakesSmallFont_data()
    {
        QTest::addColumn<bool>("chat");
        QTest::newRow("console") << false;
        QTest::newRow("DCC chat") << true;
    }
    void inputLineTakesSmallFont()
    {
        QFETCH(bool, chat);
        ClientFixture fixture;
        // Both kinds of window are reached through their common base, so the same font checks
        // serve both rows. The chat window is created directly and needs no connection.
        ConversationWindow *window = fixture.frame().consoleWindow();
        if (chat)
            window = qobject_cast<DccChatWindow *>(fixture.frame().createDccChatWindow()->windowObject());
        QVERIFY(window);
        const QFont font = window->inputLine()->font();
        QCOMPARE(font.pointSizeF(), 8.5);
        QCOMPARE(font.family(), QStringLiteral("MS Sans Serif"));
        QVERIFY(!font.bold());
    }

    // Minimizes just the chat's own subwindow inside the frame. It has to stay visible in its
    // minimized form, and the HiddenByMinimize flag must not be set by it.
    void minimizedChatStaysMinimized()
    {
        ClientFixture fixture;
        auto *chat = qobject_cast<DccChatWindow *>(fixture.frame().createDccChatWindow()->windowObject());
        chat->showWindow();
        chat->subWindow()->showMinimized();
        // Restoring on a state change would be a queued reaction.
        QTest::qWait(50);
        QVERIFY(chat->subWindow()->isVisible());
        QVERIFY(chat->subWindow()->isMinimized());
        QVERIFY(!Common::HiddenByMinimize);
        chat->closeWindow();
    }

    void transferCompletes_data()
    {
        QTest::addColumn<qint64>("size");
        // The 17 extra bytes keep the size from being a multiple of 1024, so the file ends in a
        // short piece.
        QTest::newRow("300 kB") << qint64(300 * 1024 + 17);
        // With no bytes to send there is no progress step either, so completion has to show
        // without one.
        QTest::newRow("empty file") << qint64(0);
    }

    // Sends a file from the toolbar button through to a finished window, then compares the size of
    // the received copy. The nick prompt and the picker are answered by hooks, so no dialog waits
    // for a user.
    void transferCompletes()
    {
        QFETCH(qint64, size);
        ClientFixture fixture;
        QVERIFY(fixture.connectToServer());
        QTemporaryDir files;
        const QString path = writeFile(files, QStringLiteral("song.ogg"), size);
        Common::SetFilePickerForTests([path] { return QStringList{path}; });
        fixture.frame().setNickPromptForTests([](const QString &, const QString &) { return QStringLiteral("bob"); });
        fixture.frame().toolbarButton(QStringLiteral("dcc send"))->trigger();
        DccTransferWindow *window = onlyTransferWindow(fixture);
        QVERIFY(window);
        const std::optional<DccOffer> offer = nextOffer(fixture, QStringLiteral("SEND"));
        QVERIFY(offer);
        QCOMPARE(offer->size, size);

        DccPeer peer;
        // The copy gets another name because it is written to the directory that also holds the
        // file being sent.
        peer.engine.AcceptFile(QStringLiteral("tester"), files.filePath(QStringLiteral("received.ogg")), offer->size,
                               offer->address, offer->port, 1024, peer.newWindow());
        QVERIFY(QTest::qWaitFor([&] { return window->caption().endsWith(QStringLiteral(" [Completed]")); }, 10000));
        QVERIFY(window->caption().startsWith(QStringLiteral("[bob] DCC ")));
        // progressValue() counts bytes, while the bar runs on a scale of its own. For an empty
        // file the bytes are 0 and yet the bar must be full.
        QCOMPARE(window->progressValue(), size);
        // A full bar and the done line, an empty file included.
        QCOMPARE(window->progressBar()->value(), window->progressBar()->maximum());
        QVERIFY2(window->rateText().startsWith(QStringLiteral("Done in ")), qPrintable(window->rateText()));
        QVERIFY(!window->cancelButton()->isEnabled());
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("Label2"))->text(), QStringLiteral("song.ogg"));
        QVERIFY(!window->watchdog()->isActive());
        // The flag stays set after a completed transfer and drops when the window is closed,
        // unlike after a cancel or a timeout, where it drops at once.
        QVERIFY(window->TransferActive);
        window->closeWindow();
        QVERIFY(!window->TransferActive);
        QVERIFY(fixture.client().dccWins()->isEmpty());
        // The two ends finish independently: the sender's caption can change before the peer has
        // reported its file, so the counter is polled before the size is read.
        QTRY_COMPARE(peer.done, 1);
        QCOMPARE(QFileInfo(files.filePath(QStringLiteral("received.ogg"))).size(), size);
    }

    // A receiver that acknowledges what it reads and hangs up half way: the window's bar stands
    // at the last acknowledged byte, as the transfers list does, when the failure is shown.
    void failedSendShowsEveryAcknowledgedByte()
    {
        ClientFixture fixture;
        QVERIFY(fixture.connectToServer());
        QTemporaryDir files;
        // Large enough that the data arrives in many reads. The receiver hangs up once it has
        // 20000000 bytes or more.
        const qint64 size = 40 * 1000 * 1000;
        const QString path = writeFile(files, QStringLiteral("big.bin"), size);
        DccTransferWindow *window = sendToBob(fixture, path);
        QVERIFY(window);
        const std::optional<DccOffer> offer = nextOffer(fixture, QStringLiteral("SEND"));
        QVERIFY(offer);
        QTcpSocket receiver;
        qint64 got = 0;
        connect(&receiver, &QTcpSocket::readyRead, this, [&] {
            got += receiver.readAll().size();
            // An acknowledgement carries the running total, not the length of the last read.
            receiver.write(DccProtocol::encodeAck(got));
            if (got >= size / 2) {
                // Pushes the last acknowledgement out before the disconnect begins, so the sender
                // can still count it.
                receiver.flush();
                receiver.disconnectFromHost();
            }
        });
        receiver.connectToHost(offer->address, offer->port);
        QVERIFY(QTest::qWaitFor([&] { return window->caption().contains(QStringLiteral("Peer closed early")); }, 10000));
        const TransferList *list = TransfersOf(fixture.client());
        QCOMPARE(list->rowCount(), 1);
        QVERIFY(list->at(0)->done > 0);
        // How many bytes were acknowledged depends on how the reads fell, so no fixed number is
        // expected: the window and the list have to agree with each other.
        QCOMPARE(window->progressValue(), list->at(0)->done);
        window->closeWindow();
    }

    // Each step of the bar is painted, however small: the bar's own painting waits for a change
    // of 1%, which left its percentage behind (32% at 33.0%) when a transfer ended.
    void everyProgressStepIsPainted()
    {
        ClientFixture fixture;
        QVERIFY(fixture.connectToServer());
        QTemporaryDir files;
        const qint64 size = 30000000;
        const QString path = writeFile(files, QStringLiteral("big.bin"), size);
        DccTransferWindow *window = sendToBob(fixture, path);
        QVERIFY(window);
        fixture.frame().show();
        // Widgets that are not on screen get no paint events, so the frame has to be exposed
        // before anything is counted.
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.frame()));
        QProgressBar *bar = window->progressBar();
        QTRY_VERIFY(bar->isVisible());
        // No peer accepts this offer, so the bar moves only through the calls below.
        window->setProgressRange(0, size);
        int paints = 0;
        PaintCounter counter(bar, paints);
        // This is 9897000 of 30000000 bytes, and the next step goes to 9900000, just 0.01%
        // further. size is 64 bits wide, which the product before the division needs.
        window->setProgressValue(size * 3299 / 10000);   // 32.99%
        QTRY_VERIFY(paints > 0);
        QTest::qWait(100);   // every paint asked for so far is done
        // Counting starts afresh here, so a paint seen from now on belongs to the small step
        // below.
        paints = 0;
        window->setProgressValue(size * 33 / 100);
        QTRY_VERIFY_WITH_TIMEOUT(paints > 0, 1000);
        QCOMPARE(bar->text(), QStringLiteral("33%"));
        window->closeWindow();
    }

    // Cancel and the close box stop a running send at once: the peer's connection is reset
    // although it has not read what was already sent.
    void cancelStopsTheTransferAtOnce_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Cancel button") << false;
        QTest::newRow("close box") << true;
    }

    void cancelStopsTheTransferAtOnce()
    {
        QFETCH(bool, closeBox);
        ClientFixture fixture;
        QVERIFY(fixture.connectToServer());
        QTemporaryDir files;
        const QString path = writeFile(files, QStringLiteral("big.bin"), 64 * 1024 * 1024);
        // Guarded by a QPointer because the close box may delete the window while this test still
        // holds it.
        QPointer<DccTransferWindow> window = sendToBob(fixture, path);
        QVERIFY(window);
        const std::optional<DccOffer> offer = nextOffer(fixture, QStringLiteral("SEND"));
        QVERIFY(offer);
        QTcpSocket slow;
        // Nothing reads from this socket, so Qt stops taking data once 64 KiB are buffered. The
        // sender's 64 MiB then back up and the transfer cannot finish before it is cancelled.
        slow.setReadBufferSize(64 * 1024);
        slow.connectToHost(offer->address, offer->port);
        QVERIFY(slow.waitForConnected(3000));
        // Data at the peer proves that the send is under way, and not merely offered.
        QVERIFY(QTest::qWaitFor([&] { return slow.bytesAvailable() > 0; }, 5000));
        QVERIFY(window->TransferActive);
        if (closeBox)
            window->subWindow()->close();
        else
            window->cancelButton()->click();
        // The peer reads no more, so bytes stay queued for it: a graceful close would wait for
        // them. It keeps acknowledging nothing new, and finds the connection reset at once.
        QVERIFY(QTest::qWaitFor([&] {
            // With its read buffer full the socket may not learn of the reset by reading, so each
            // poll writes to it. Four zero bytes form an acknowledgement of 0 bytes.
            slow.write(QByteArray(4, '\0'));
            return slow.state() == QAbstractSocket::UnconnectedState;
        }, 2000));
        // The close box takes the window away altogether, so this row ends before the pointer is
        // used again. The Cancel button leaves the window open to show its final state.
        if (closeBox) {
            QVERIFY(fixture.client().dccWins()->isEmpty());
            return;
        }
        QVERIFY(!window->TransferActive);
        QVERIFY(window->caption().endsWith(QStringLiteral(" [Cancelled]")));
        QVERIFY(!window->cancelButton()->isEnabled());
        window->closeWindow();
        QVERIFY(fixture.client().dccWins()->isEmpty());
    }

    // An offer that can continue a partial file: "Resume" next to "Save as new"; the close box
    // declines.
    void resumeQuestionButtons_data()
    {
        QTest::addColumn<QString>("button");   // "" for the close box
        // The answers travel as int, which the data table can hold without the enum being
        // registered as a metatype.
        QTest::addColumn<int>("expected");
        QTest::newRow("Resume") << QStringLiteral("Resume") << int(OfferAnswer::Resume);
        QTest::newRow("Save as new") << QStringLiteral("Save as new") << int(OfferAnswer::Accept);
        // The ampersand marks the keyboard shortcut and is part of what text() returns, so it has
        // to be in the name being compared.
        QTest::newRow("No") << QStringLiteral("&No") << int(OfferAnswer::Decline);
        QTest::newRow("close box") << QString() << int(OfferAnswer::Decline);
    }

    void resumeQuestionButtons()
    {
        QFETCH(QString, button);
        QFETCH(int, expected);
        ClientFixture fixture;
        // An empty hook lets the real message box appear instead of a prepared answer.
        fixture.frame().setQuestionAnswerForTests({});
        int answers = 0;
        // The start value equals the answer expected for one of the rows, so the value alone would
        // prove nothing there. The counter shows that the callback ran.
        OfferAnswer answer = OfferAnswer::Accept;
        fixture.frame().askAboutOffer({QStringLiteral("Accept f.bin (10 bytes) from bob (192.0.2.7:5000)?"),
                                       QStringLiteral("Tarvex: DCC"), true},
                                      [&](OfferAnswer given) { answer = given, ++answers; });
        auto *box = fixture.frame().findChild<QMessageBox *>(QStringLiteral("OfferQuestion"));
        QVERIFY(box);
        QStringList captions;
        for (QAbstractButton *b : box->buttons())
            captions << b->text();
        // The order of buttons in a message box depends on the platform's style, so the captions
        // are sorted first. The ampersand sorts before the letters.
        captions.sort();
        QCOMPARE(captions, (QStringList{QStringLiteral("&No"), QStringLiteral("Resume"), QStringLiteral("Save as new")}));
        if (button.isEmpty()) {
            box->close();
        } else {
            for (QAbstractButton *b : box->buttons()) {
                if (b->text() == button)
                    b->click();
            }
        }
        QTRY_COMPARE(answers, 1);
        QCOMPARE(int(answer), expected);
    }

    // Rate and size in the same decimal units; "stalled" instead of an old rate.
    void rateLine()
    {
        // The texts compared below contain a decimal point, which other locales write as a comma.
        // The system locale is put back at the end.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ClientFixture fixture;
        auto *window = qobject_cast<DccTransferWindow *>(fixture.frame().createDccTransferWindow()->windowObject());
        qint64 now = 0;
        // The lambda reads now by reference, so assigning to it moves the window's clock without
        // any real waiting.
        window->setClockForTests([&now] { return now; });
        window->setProgressRange(0, 10000000);
        QCOMPARE(window->rateText(), QString());
        now = 100;
        window->setProgressValue(1000000);
        // The first step alone gives no rate yet, so the line shows the amounts.
        QCOMPARE(window->rateText(), QStringLiteral("1.0 MB of 10.0 MB"));
        now = 1100;
        window->setProgressValue(3000000);
        // 2000000 bytes in the 1000 ms since the last step make 2.0 MB/s. The remaining 7000000
        // bytes need 3.5 seconds, shown as 0:03.
        QCOMPARE(window->rateText(), QStringLiteral("2.0 MB/s, 0:03 left"));
        // Exactly StalledAfterMs after the last step already counts as stalled. No progress call
        // comes in a stall, so refreshRate() has to bring the text up to date.
        now = 1100 + DccTransferWindow::StalledAfterMs;
        window->refreshRate();
        QCOMPARE(window->rateText(), QStringLiteral("stalled at 3.0 MB of 10.0 MB"));
        window->setProgressValue(4000000);
        // New bytes end the stall. The rate now depends on the length of the stall, so the test
        // looks just at the ending.
        QVERIFY2(window->rateText().endsWith(QStringLiteral(" left")), qPrintable(window->rateText()));
        now = 5000;
        window->setProgressValue(10000000);
        window->showCompleted();
        // The average covers the whole transfer: 10000000 bytes over the 5000 ms since the range
        // was set at 0.
        QCOMPARE(window->rateText(), QStringLiteral("Done in 0:05, average 2.0 MB/s"));
        now = 60000;
        window->refreshRate();   // the done line stays
        QCOMPARE(window->rateText(), QStringLiteral("Done in 0:05, average 2.0 MB/s"));
        window->closeWindow();
        QLocale::setDefault(QLocale::system());
    }

    // A send waiting for its peer says who, what and how big, and how long the offer waits.
    void waitingSendShowsWhatItWaitsFor()
    {
        ClientFixture fixture;
        QVERIFY(fixture.connectToServer());
        QTemporaryDir files;
        const QString path = writeFile(files, QStringLiteral("holiday.tar"), 2600000);
        DccTransferWindow *window = sendToBob(fixture, path);
        QVERIFY(window);
        QVERIFY(nextOffer(fixture, QStringLiteral("SEND")));
        QCOMPARE(window->caption(), QStringLiteral("[bob] DCC SEND"));
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("Label1"))->text(), QStringLiteral("bob"));
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("Label2"))->text(), QStringLiteral("holiday.tar"));
        // The size label shows whole megabytes, and 2600000 bytes come out as 3.
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("Label3"))->text(), QStringLiteral("3 Megabytes"));
        const QRegularExpression waiting(QStringLiteral("^waiting for bob to accept, (\\d+):(\\d\\d) left$"));
        const QRegularExpressionMatch match = waiting.match(window->rateText());
        QVERIFY2(match.hasMatch(), qPrintable(window->rateText()));
        // Turns the two captured groups back into seconds: 1:59 gives 1 * 60 + 59 = 119.
        const int secondsLeft = match.captured(1).toInt() * 60 + match.captured(2).toInt();
        const int timeout = fixture.client().dcc()->offerTimeout();
        // The countdown has been running since the offer was made, so up to five seconds may be
        // gone, but the time left must not exceed the full timeout.
        QVERIFY2(secondsLeft <= timeout && secondsLeft >= timeout - 5, qPrintable(window->rateText()));
        QCOMPARE(window->progressBar()->value(), 0);
        window->closeWindow();
    }

    // After a resume the average counts only the bytes moved in this transfer.
    void averageAfterAResumeCountsThisTransfer()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ClientFixture fixture;
        auto *window = qobject_cast<DccTransferWindow *>(fixture.frame().createDccTransferWindow()->windowObject());
        qint64 now = 0;
        window->setClockForTests([&now] { return now; });
        // Set before the first progress value, so that the 6000000 bytes reported next are known
        // as old ones.
        window->setStartPosition(6000000);
        window->setProgressRange(0, 10000000);
        window->setProgressValue(6000000);   // the part already on disk, reported at the start
        now = 2000;
        window->setProgressValue(10000000);
        window->showCompleted();
        // 4000000 new bytes in 2 seconds give 2.0 MB/s. Counting the whole file would give 5.0.
        QCOMPARE(window->rateText(), QStringLiteral("Done in 0:02, average 2.0 MB/s"));
        window->closeWindow();
        QLocale::setDefault(QLocale::system());
    }

    // The client's send resumed by the peer: its window learns where the resume began.
    void resumedSendTellsTheWindowItsStart()
    {
        ClientFixture fixture;
        QVERIFY(fixture.connectToServer());
        QTemporaryDir files;
        const qint64 size = 3 * 1024 * 1024, had = 1024 * 1024;
        const QString path = writeFile(files, QStringLiteral("tape.bin"), size);
        // Has the same content as the first third of the whole file, so it can pass for the part
        // received earlier.
        const QString partial = writeFile(files, QStringLiteral("tape.bin.part"), had);
        DccTransferWindow *window = sendToBob(fixture, path);
        QVERIFY(window);
        const std::optional<DccOffer> offer = nextOffer(fixture, QStringLiteral("SEND"));
        QVERIFY(offer);
        // The peer asks to resume through the server, and goes on when the client accepts.
        DccPeer peer;
        QStringList peerLines;
        // This engine has no server connection, so the line it wants to send is caught here and
        // carried across by hand.
        peer.engine.setLineSender([&](const QString &line) { peerLines << line; });
        DccFileOffer file;
        file.nick = QStringLiteral("tester");
        file.fileName = offer->fileName;
        file.address = offer->address;
        file.port = offer->port;
        file.size = offer->size;
        // Given a partial file of had bytes, the engine first asks for a resume, which is the one
        // line expected below.
        peer.engine.receiveFile(file, partial, had, 1024, peer.newWindow());
        QCOMPARE(peerLines.size(), 1);
        // Keeps the text from the first colon on and puts bob's prefix before it, as a server
        // would when relaying the message. trimmed() takes off a line ending but leaves the
        // closing \x01, which is not whitespace.
        const QString resume = peerLines[0].mid(peerLines[0].indexOf(QLatin1Char(':')));
        fixture.server().sendLine(QStringLiteral(":bob!u@h PRIVMSG tester ") + resume.trimmed());
        QVERIFY(!fixture.server().waitForLine(QStringLiteral("PRIVMSG bob :\x01" "DCC ACCEPT")).isEmpty());
        // Passes the client's acceptance to the peer by hand. The wait above has to succeed first,
        // since it shows that the client agreed.
        QVERIFY(peer.engine.resumeAccepted(QStringLiteral("tester"), offer->port, had, QString()));
        QVERIFY(QTest::qWaitFor([&] { return window->caption().endsWith(QStringLiteral(" [Completed]")); }, 10000));
        QCOMPARE(window->startPosition(), had);
        QCOMPARE(QFileInfo(files.filePath(QStringLiteral("tape.bin"))).size(), size);
        window->closeWindow();
    }

    // Files dropped on a private window go to its partner one after another: the next is
    // offered when the transfer before it has ended. A drop of text stays a drop of text.
    void droppedFilesAreOfferedOneAfterAnother()
    {
        ClientFixture fixture;
        QVERIFY(fixture.connectToServer());
        // A private message from bob makes the client open the query window that the files are
        // dropped on.
        fixture.server().sendLine(QStringLiteral(":bob!b@localhost PRIVMSG tester :take these"));
        QVERIFY(QTest::qWaitFor([&] { return fixture.client().messWins()->find(QStringLiteral("bob")); }, 5000));
        auto *query = qobject_cast<QueryWindow *>(fixture.client().messWins()->find(QStringLiteral("bob"))->windowObject());
        QVERIFY(query);
        QTemporaryDir files;
        const QStringList paths{writeFile(files, QStringLiteral("one.txt"), 10), writeFile(files, QStringLiteral("two.txt"), 20)};
        // Sends the enter event and then the drop, the order a real drag has, and reports true
        // when both were accepted. sendEvent() delivers at once, so the answers can be read right
        // away.
        const auto drop = [](QWidget *target, QMimeData *mime) {
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &dropped);
            return enter.isAccepted() && dropped.isAccepted();
        };
        QMimeData text;
        text.setText(QStringLiteral("just words"));
        drop(query->inputLine(), &text);
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(paths[0]), QUrl::fromLocalFile(paths[1])});
        QVERIFY(drop(query->inputLine(), &mime));
        // The text went into the line as before; the files added no path to it.
        QCOMPARE(query->inputLine()->text(), QStringLiteral("just words"));
        const std::optional<DccOffer> first = nextOffer(fixture, QStringLiteral("SEND"));
        QVERIFY(first);
        QCOMPARE(first->fileName, QStringLiteral("one.txt"));
        // After the first offer: a second sent at once would follow within this.
        QTest::qWait(100);
        QCOMPARE(fixture.server().lines().filter(QStringLiteral("PRIVMSG bob :\x01" "DCC SEND")).size(), 1);

        // Bob takes the first; the second is offered when it is done.
        DccPeer peer;
        peer.engine.AcceptFile(QStringLiteral("tester"), files.filePath(QStringLiteral("got-one.txt")), first->size,
                               first->address, first->port, 1024, peer.newWindow());
        // Skips the offer already taken and waits for the one after it.
        const std::optional<DccOffer> second = nextOffer(fixture, QStringLiteral("SEND"), 1);
        QVERIFY(second);
        QCOMPARE(second->fileName, QStringLiteral("two.txt"));
        // Compared without polling: once the second offer is out, the first file has to be
        // finished at the peer as well.
        QCOMPARE(peer.done, 1);
        // The finished transfer's window stays open beside the new one.
        QCOMPARE(fixture.client().dccWins()->size(), 2);
    }

    // Files dropped on a member's row in a channel's list go to that member, queued as on a
    // private window; a drop beside the rows, or of text, offers nothing.
    void filesDroppedOnANickAreOfferedToIt()
    {
        ClientFixture fixture;
        QVERIFY(fixture.connectToServer());
        auto *channel = qobject_cast<ChannelWindow *>(fixture.join(QStringLiteral("#chat"))->windowObject());
        QVERIFY(channel);
        // Plays the server's names reply: 353 lists the members and 366 ends the list. Carol comes
        // last, so the wait below ends when the names before hers are in too.
        fixture.server().sendLine(QStringLiteral(":srv 353 tester = #chat :tester @bob carol"));
        fixture.server().sendLine(QStringLiteral(":srv 366 tester #chat :End of /NAMES list."));
        NickList *list = channel->nicklist();
        QVERIFY(QTest::qWaitFor([&] { return list->has(QStringLiteral("carol")); }, 5000));
        channel->resize(600, 400);
        channel->show();
        // Item views receive their drag events on the viewport, and item rectangles are in its
        // coordinates, so the events are sent there.
        QWidget *rows = list->viewport();
        // Finds the middle of the nick's row, or a null point when it has none. nickOf() gives the
        // bare nick, so bob matches although the names reply lists him as @bob.
        const auto rowOf = [&](const QString &nick) {
            for (int i = 0; i < list->count(); ++i) {
                if (NickList::nickOf(list->item(i)) == nick)
                    return list->visualItemRect(list->item(i)).center();
            }
            return QPoint();
        };
        const QPoint bob = rowOf(QStringLiteral("bob"));
        // A point 20 pixels under the last row. The next check makes sure that it still lies
        // inside the viewport, as the drop beside the rows would otherwise test nothing.
        const QPoint below(5, list->visualItemRect(list->item(list->count() - 1)).bottom() + 20);
        QVERIFY(!bob.isNull() && below.y() < rows->height());
        QCOMPARE(NickList::nickOf(list->itemAt(bob)), QStringLiteral("bob"));
        // What the pointer's way onto the row, over it and the release there were answered.
        struct Answers { bool enter, move, drop; };
        const auto drag = [&](const QPoint &at, QMimeData *mime) {
            QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(rows, &enter);
            QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(rows, &move);
            QDropEvent dropped(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(rows, &dropped);
            return Answers{enter.isAccepted(), move.isAccepted(), dropped.isAccepted()};
        };
        QTemporaryDir files;
        const QStringList paths{writeFile(files, QStringLiteral("one.txt"), 10), writeFile(files, QStringLiteral("two.txt"), 20)};
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(paths[0]), QUrl::fromLocalFile(paths[1])});
        QMimeData text;
        text.setText(QStringLiteral("just words"));

        // The refused drags come before the good one, so an offer wrongly made by one of them
        // would show up in the count at the end. The enter answer is left unchecked here: whether
        // a row is hit is judged on the move and the drop.
        const Answers beside = drag(below, &mime);
        QVERIFY(!beside.move);
        QVERIFY(!beside.drop);
        QVERIFY(!drag(bob, &text).drop);
        const Answers onBob = drag(bob, &mime);
        QVERIFY(onBob.enter && onBob.move && onBob.drop);

        const std::optional<DccOffer> first = nextOffer(fixture, QStringLiteral("SEND"));
        QVERIFY(first);
        QCOMPARE(first->fileName, QStringLiteral("one.txt"));
        // The second file is held in the queue under bob's nick until the first transfer ends.
        QCOMPARE(SendQueueOf(fixture.client())->waiting(QStringLiteral("bob")), QStringList{paths[1]});
        QTest::qWait(100);
        // The filter names no recipient, so an offer to anyone else would count as well. The
        // single line left must then be addressed to bob.
        const QStringList offers = fixture.server().lines().filter(QStringLiteral(":\x01" "DCC SEND"));
        QCOMPARE(offers.size(), 1);
        QVERIFY(offers[0].startsWith(QStringLiteral("PRIVMSG bob ")));
    }

    void stalledTransferTimesOut()
    {
        ClientFixture::Settings settings;
        // Set before the fixture is built, because its constructor takes the settings.
        settings.dccTimeOutSeconds = 1;
        ClientFixture fixture(settings);
        QVERIFY(fixture.connectToServer());
        QTemporaryDir files;
        const QString path = writeFile(files, QStringLiteral("big.bin"), 32 * 1024 * 1024);
        DccTransferWindow *window = sendToBob(fixture, path);
        QVERIFY(window);
        const std::optional<DccOffer> offer = nextOffer(fixture, QStringLiteral("SEND"));
        QVERIFY(offer);
        // A peer that connects and then neither reads nor acknowledges anything.
        QTcpSocket silent;
        // With one byte of read buffer and no reads, the sender's 32 MiB back up and its progress
        // stops short of the end.
        silent.setReadBufferSize(1);
        silent.connectToHost(offer->address, offer->port);
        QVERIFY(silent.waitForConnected(3000));
        QVERIFY(QTest::qWaitFor([&] { return window->caption().endsWith(QStringLiteral(" [DCC Timed Out!]")); }, 10000));
        QVERIFY(!window->TransferActive);
        QVERIFY(!window->watchdog()->isActive());
        QVERIFY(window->progressValue() < window->progressMaximum());
        window->closeWindow();   // the connection was closed once already
        QVERIFY(fixture.client().dccWins()->isEmpty());
    }

    // One picker call with several files opens one window and makes one offer per file, in the
    // order they were picked and without waiting in a queue.
    void threeFilesThreeWindowsThreeOffers()
    {
        ClientFixture fixture;
        QVERIFY(fixture.connectToServer());
        QTemporaryDir files;
        QStringList paths;
        for (const char *name : {"a.txt", "b.txt", "c.txt"})
            paths << writeFile(files, QString::fromLatin1(name), 1000);
        Common::SetFilePickerForTests([paths] { return paths; });
        Common::PickFilesAndSend(fixture.client(), &fixture.frame(), QStringLiteral("bob"));
        WindowRegistry *wins = fixture.client().dccWins();
        QCOMPARE(wins->size(), 3);
        QSet<QString> keys;
        for (int i = 0; i < 3; ++i) {
            QVERIFY(qobject_cast<DccTransferWindow *>(wins->at(i)->windowObject()));
            keys.insert(wins->keys().at(i));
            // Keys are the decimal handles, and the set's size shows that no two windows share
            // one.
            QCOMPARE(wins->keys().at(i), QString::number(wins->at(i)->handle()));
        }
        QCOMPARE(keys.size(), 3);
        QStringList names;
        for (int i = 0; i < 3; ++i) {
            const std::optional<DccOffer> offer = nextOffer(fixture, QStringLiteral("SEND"), i);
            QVERIFY(offer);
            names << offer->fileName;
        }
        QCOMPARE(names, (QStringList{"a.txt", "b.txt", "c.txt"}));
        QCOMPARE(fixture.server().lines().filter(QStringLiteral("PRIVMSG bob :\x01" "DCC SEND")).size(), 3);
    }

    // Two ways to back out: picking no file, and giving no nick. Neither may open a window, and no
    // server connection is needed to see that.
    void cancelOrNoNickOpensNothing()
    {
        ClientFixture fixture;
        Common::SetFilePickerForTests([] { return QStringList(); });
        Common::PickFilesAndSend(fixture.client(), &fixture.frame(), QStringLiteral("bob"));
        QVERIFY(fixture.client().dccWins()->isEmpty());

        bool asked = false;
        // The path is just a placeholder answer: the test demands that this picker is not called
        // at all.
        Common::SetFilePickerForTests([&asked] { asked = true; return QStringList{QStringLiteral("/etc/hostname")}; });
        fixture.frame().setNickPromptForTests([](const QString &, const QString &) { return QString(); });
        fixture.frame().toolbarButton(QStringLiteral("dcc send"))->trigger();
        fixture.frame().toolbarButton(QStringLiteral("dcc chat"))->trigger();
        // The nick is asked for before the files, so an empty nick ends the command before the
        // picker appears.
        QVERIFY(!asked);
        QVERIFY(fixture.client().dccWins()->isEmpty());
    }

    void cleanHouseEmptiesDccWins()
    {
        ClientFixture fixture;
        QVERIFY(fixture.connectToServer());
        DccPeer peer;
        // The chat has to come first, since startChat() looks at the registry's first window.
        QVERIFY(startChat(fixture, peer));
        QVERIFY(QTest::qWaitFor([&] { return peer.live == 1; }, 5000));
        QTemporaryDir files;
        const QString path = writeFile(files, QStringLiteral("f.bin"), 4096);
        // The same file twice still makes two transfers, which with the chat gives three windows.
        Common::SetFilePickerForTests([path] { return QStringList{path, path}; });
        Common::PickFilesAndSend(fixture.client(), &fixture.frame(), QStringLiteral("bob"));
        QCOMPARE(fixture.client().dccWins()->size(), 3);
        // Guarded pointers turn null when their window is deleted, which is what the end of the
        // test waits for.
        QList<QPointer<QObject>> windows;
        for (int i = 0; i < 3; ++i)
            windows << fixture.client().dccWins()->at(i)->windowObject();

        fixture.frame().disconnectCommand();   // disconnecting leaves them open
        QCOMPARE(fixture.client().dccWins()->size(), 3);
        fixture.client().CleanHouse();
        QVERIFY(fixture.client().dccWins()->isEmpty());
        for (const QPointer<QObject> &window : windows) {
            // A window that is already gone casts to null and is skipped.
            if (auto *transfer = qobject_cast<DccTransferWindow *>(window.data()))
                QVERIFY(!transfer->TransferActive);
        }
        // The registry is empty at once, but the windows themselves may be deleted later by the
        // event loop, so this is polled.
        QTRY_VERIFY(std::all_of(windows.begin(), windows.end(), [](const QPointer<QObject> &w) { return w.isNull(); }));
        QTRY_COMPARE(peer.live, 0);   // the chat's connection was closed
    }

    void progressScalesSixtyFourBitCounts()
    {
        ClientFixture fixture;
        auto *window = qobject_cast<DccTransferWindow *>(fixture.frame().createDccTransferWindow()->windowObject());
        // 6442450944 bytes do not fit into the int that QProgressBar works with, so the window
        // keeps the real counts and the bar shows them scaled to BarSteps. Starting from qint64(6)
        // keeps the multiplication in 64 bits.
        const qint64 huge = qint64(6) * 1024 * 1024 * 1024;   // 6 GiB
        window->setProgressRange(0, huge);
        window->setProgressValue(huge / 2);
        QCOMPARE(window->progressValue(), huge / 2);
        QCOMPARE(window->progressMaximum(), huge);
        QCOMPARE(window->progressBar()->value(), DccTransferWindow::BarSteps / 2);
        window->setProgressValue(huge);
        QCOMPARE(window->progressBar()->value(), DccTransferWindow::BarSteps);
        // The reason is put in brackets at the end of the caption, even when the bar is already
        // full.
        window->showFailure(QStringLiteral("peer closed the connection early"));
        QVERIFY(window->caption().endsWith(QStringLiteral(" [peer closed the connection early]")));
        QCOMPARE(window->findChild<QProgressBar *>(QStringLiteral("ProgressBar1")), window->progressBar());
        window->closeWindow();
    }

    // The offer question blocks nothing, and shows a peer's nick and file name as text, never
    // markup; so do the labels.
    void peerNamesShowAsPlainText()
    {
        ClientFixture fixture;
        fixture.frame().setQuestionAnswerForTests({});   // the real question box
        const QString name = QStringLiteral("<b>free</b><img src=x>.zip");
        // Stays empty until the callback runs, which tells an unanswered question from any of the
        // answers.
        std::optional<OfferAnswer> answer;
        fixture.frame().askAboutOffer({QStringLiteral("Accept ") + name + QStringLiteral("?"), QStringLiteral("Tarvex: DCC")},
                                      [&](OfferAnswer given) { answer = given; });
        QVERIFY(!answer);   // asked, not waited for
        // An active modal box would block the other windows while the question is open.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        auto *box = fixture.frame().findChild<QMessageBox *>(QStringLiteral("OfferQuestion"));
        QVERIFY(box);
        QVERIFY(box->isVisible());
        // Qt's default text format guesses whether a text is markup, and this name would be taken
        // for it, so the plain format has to be set explicitly.
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->text(), QStringLiteral("Accept ") + name + QStringLiteral("?"));
        box->button(QMessageBox::No)->click();
        QCOMPARE(answer, std::optional<OfferAnswer>(OfferAnswer::Decline));

        auto *window = qobject_cast<DccTransferWindow *>(fixture.frame().createDccTransferWindow()->windowObject());
        window->setLabel(2, name);
        auto *label = window->findChild<QLabel *>(QStringLiteral("Label2"));
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), name);
        window->closeWindow();
    }
};

// Supplies main() with a QApplication and runs the private slots as tests. The moc output is
// included after it because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestDccWindows)
#include "tst_dccwindows.moc"
