// The whole client against a real InspIRCd with echo-message: what the user types into the
// windows shows exactly once in the client, whether the server's echo or the client itself
// shows it.
#include "E2eFixture.h"

#include "tests/support/InspircdServer.h"
#include "windows/ChannelWindow.h"
#include "windows/ConsoleWindow.h"
#include "windows/InputLine.h"
#include "windows/QueryWindow.h"
#include "windows/RichTextView.h"

#include <QAction>
#include <QTest>

#include <memory>

namespace {
qsizetype Count(RichTextView *view, const QString &text)
{
    if (!view)
        return 0;
    view->flush();
    return view->allText().count(text);
}
} // namespace

class TestEchoMessage : public QObject
{
    Q_OBJECT

    std::unique_ptr<InspircdServer> m_server;
    std::unique_ptr<E2eFixture> m_fixture;
    std::unique_ptr<RawIrcClient> m_bob;     // in #echo; the private conversations are with him
    std::unique_ptr<RawIrcClient> m_carol;   // her lines mark that every earlier line has come
    std::unique_ptr<RawIrcClient> m_dave;    // a nick with no window of its own
    int m_barriers = 0;

    // Every window the row's text could show in.
    qsizetype shownCount(const QString &text)
    {
        E2eFixture &f = *m_fixture;
        return Count(f.consoleText(), text) + Count(f.channel("#echo") ? f.channel("#echo")->chanrtb() : nullptr, text)
               + Count(f.message("bob") ? f.message("bob")->outputView() : nullptr, text)
               + Count(f.message("dave") ? f.message("dave")->outputView() : nullptr, text);
    }

    // Carol's line reaches the client after everything the server sent it before: then an echo
    // of the user's line has come too, if the server sends one.
    bool barrier()
    {
        const QString marker = QStringLiteral("barrier %1").arg(++m_barriers);
        m_carol->send("PRIVMSG tester :" + marker.toUtf8());
        return QTest::qWaitFor([&] {
            QueryWindow *carol = m_fixture->message("carol");
            return carol && Count(carol->outputView(), marker) == 1;
        }, 5000);
    }

    InputLine *input(const QString &window)
    {
        if (window == QLatin1String("#echo"))
            return m_fixture->channel("#echo")->sendrtb();
        if (window == QLatin1String("bob"))
            return m_fixture->message("bob")->inputLine();
        return m_fixture->consoleInput();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!InspircdServer::available())
            QSKIP("inspircd is not installed");
        m_server = std::make_unique<InspircdServer>();
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
        m_fixture = std::make_unique<E2eFixture>();
        E2eFixture &f = *m_fixture;
        QVERIFY(f.relay().listening());
        f.relay().setTarget(m_server->host(), m_server->port());
        f.frame().findChild<QAction *>(QStringLiteral("connect_mnu"))->trigger();
        QVERIFY(QTest::qWaitFor([&] { return f.client().echoesOwnMessages(); }, 10000));

        m_bob = std::make_unique<RawIrcClient>();
        m_carol = std::make_unique<RawIrcClient>();
        QVERIFY(m_bob->connectAndRegister(m_server->host(), m_server->port(), "bob"));
        QVERIFY(m_carol->connectAndRegister(m_server->host(), m_server->port(), "carol"));
        m_dave = std::make_unique<RawIrcClient>();
        QVERIFY(m_dave->connectAndRegister(m_server->host(), m_server->port(), "dave"));
        QVERIFY(f.joinFromConsole("#echo"));
        m_bob->send("JOIN #echo");
        QVERIFY(E2eFixture::waitForText(f.channel("#echo")->chanrtb(), "bob"));
        E2eFixture::type(f.consoleInput(), "/query bob");
        QVERIFY(QTest::qWaitFor([&] { return f.message("bob"); }, 5000));
        QVERIFY(barrier());
    }

    void cleanupTestCase()
    {
        m_fixture.reset();
        m_bob.reset();
        m_carol.reset();
        m_dave.reset();
        m_server.reset();
    }

    void ownLineShowsOnce_data()
    {
        QTest::addColumn<QString>("window");   // typed in: "#echo", "bob" or "console"
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("received");   // what bob (or dave) gets
        QTest::addColumn<QString>("shown");
        QTest::newRow("channel text") << "#echo" << "hello all" << QByteArray("PRIVMSG #echo :hello all") << "hello all";
        QTest::newRow("/me in a channel") << "#echo" << "/me waves" << QByteArray("PRIVMSG #echo :\x01" "ACTION waves\x01")
                                          << "waves";
        QTest::newRow("private text") << "bob" << "psst" << QByteArray("PRIVMSG bob :psst") << "psst";
        QTest::newRow("/me in a private window") << "bob" << "/me nods" << QByteArray("PRIVMSG bob :\x01" "ACTION nods\x01")
                                                 << "nods";
        QTest::newRow("/query with text") << "#echo" << "/query bob how are you" << QByteArray("PRIVMSG bob :how are you")
                                          << "how are you";
        QTest::newRow("/msg to an open conversation") << "console" << "/msg bob over here"
                                                      << QByteArray("PRIVMSG bob :over here") << "over here";
        QTest::newRow("/msg to a channel") << "console" << "/msg #echo to all" << QByteArray("PRIVMSG #echo :to all")
                                           << "to all";
        QTest::newRow("/msg to a nick without a window") << "console" << "/msg dave quietly"
                                                         << QByteArray("PRIVMSG dave :quietly") << "quietly";
        QTest::newRow("/notice") << "console" << "/notice bob heads up" << QByteArray("NOTICE bob :heads up")
                                 << "heads up";
        QTest::newRow("/notice to a channel") << "#echo" << "/notice #echo all of you" << QByteArray("NOTICE #echo :all of you")
                                              << "all of you";
    }

    void ownLineShowsOnce()
    {
        QFETCH(QString, window);
        QFETCH(QString, typed);
        QFETCH(QByteArray, received);
        QFETCH(QString, shown);
        QCOMPARE(shownCount(shown), 0);
        E2eFixture::type(input(window), typed);
        // Once the peer has the line, the server has sent its echo too.
        RawIrcClient &peer = received.contains(" dave ") ? *m_dave : *m_bob;
        QVERIFY(!peer.waitFor(QRegularExpression("^:tester!\\S+ " + QRegularExpression::escape(QString::fromLatin1(received)) + "$"))
                     .isEmpty());
        QVERIFY(barrier());
        QCOMPARE(shownCount(shown), 1);
    }
};

QTEST_MAIN(TestEchoMessage)
#include "tst_echomessage.moc"
