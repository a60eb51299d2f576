// The examples of the further events and of a timer (examples/scripts/more), each loaded as
// user.scp on the real engine with a stand-in for "BOT", then driven by its event.
#include "core/ScriptManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// What scripts reach as "BOT". It records what they send and show instead of acting on it, and
// passes timers and errors on to the real ScriptManager. The engine finds its members through Qt's
// meta-object, which is why the methods are invokable and NickName is a property.
class Bot : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString NickName MEMBER NickName)
public:
    // Kept exactly as the script passed it, so the expected texts include the "\r\n" that a script
    // must add itself.
    Q_INVOKABLE void Send(const QString &szLine) { sent.append(szLine); }
    // A missing window raises an error in the script besides returning false, so an example that
    // relies on a window being open is found out.
    Q_INVOKABLE bool SendFromScriptToWindow(const QString &szKey, const QString &szLine)
    {
        if (!windows.contains(szKey, Qt::CaseInsensitive)) {
            host->raiseScriptError(QStringLiteral("no window ") + szKey);
            return false;
        }
        // Windows match regardless of case, but the key is recorded as the script wrote it: a
        // notice to #TARVEX is expected as "#TARVEX|..." although the window is #tarvex.
        shown.append(szKey + u'|' + szLine);
        return true;
    }
    Q_INVOKABLE void SetTimer(const QString &szName, int milliseconds, const QString &szProcedure)
    {
        // The host runs the named script procedure when the time is up; the tests see it through
        // what that procedure sends.
        host->setTimer(szName, milliseconds, szProcedure);
    }
    Q_INVOKABLE void KillTimer(const QString &szName) { host->killTimer(szName); }

    QString NickName = QStringLiteral("tarvex");
    // The one window that is open unless a test adds more.
    QStringList windows{QStringLiteral("#tarvex")};
    QStringList sent, shown;
    // Not owned. It has to be set before a script uses a timer or names a window that is not open,
    // since both go through it without a check.
    ScriptManager *host = nullptr;
};

using Raise = std::function<void(ScriptManager &)>;

} // namespace

// Lets the data table hold a std::function, as its columns store values by their meta-type. The
// macro specialises a Qt template, so it must stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Raise)

class TestMoreExamples : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void eachExampleDoesWhatItSays_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<Raise>("raise");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("shown");
        const QStringList none;
        // Blanks around the command and capitals in it must not matter.
        QTest::newRow("private !help") << "private-message.scp" << Raise([](ScriptManager &h) { h.onPrivateMessage("bob", " !HELP "); })
                                       << QStringList{"NOTICE bob :I answer !time in the channels I am in.\r\n"} << none;
        QTest::newRow("private chat") << "private-message.scp" << Raise([](ScriptManager &h) { h.onPrivateMessage("bob", "hi"); })
                                      << none << none;
        QTest::newRow("notice to a channel") << "notice.scp" << Raise([](ScriptManager &h) { h.onNotice("bob", "#TARVEX", "hear"); })
                                             << none << QStringList{"#TARVEX|-bob:#TARVEX- hear"};
        // No window is open for #other: the line is shown nowhere, and no error box may come up
        // either.
        QTest::newRow("notice, no window") << "notice.scp" << Raise([](ScriptManager &h) { h.onNotice("bob", "#other", "x"); })
                                           << none << none;
        QTest::newRow("notice to you") << "notice.scp" << Raise([](ScriptManager &h) { h.onNotice("bob", "tarvex", "x"); })
                                       << none << none;
        // The greeting goes to the new nick, since nobody answers to the old one any more.
        QTest::newRow("friend renamed") << "nick-change.scp" << Raise([](ScriptManager &h) { h.onNickChange("Alice", "alice_away"); })
                                        << QStringList{"PRIVMSG alice_away :Nice new name, alice_away!\r\n"} << none;
        QTest::newRow("stranger renamed") << "nick-change.scp" << Raise([](ScriptManager &h) { h.onNickChange("carol", "c"); })
                                          << none << none;
        // The kicked nick differs in case from NickName and must still count as the user's own.
        QTest::newRow("kicked") << "kick.scp" << Raise([](ScriptManager &h) { h.onKick("#tarvex", "TarVex", "op", "out"); })
                                << QStringList{"JOIN #tarvex\r\n"} << none;
        QTest::newRow("someone else kicked") << "kick.scp" << Raise([](ScriptManager &h) { h.onKick("#tarvex", "bob", "op", ""); })
                                             << none << none;
        QTest::newRow("topic mentions you") << "topic.scp" << Raise([](ScriptManager &h) { h.onTopic("#tarvex", "bob", "ask TARVEX"); })
                                            << QStringList{"PRIVMSG #tarvex :Thanks for the mention, bob!\r\n"} << none;
        // The text mentions the nick, but the user set the topic, so the script must not thank
        // itself.
        QTest::newRow("your own topic") << "topic.scp" << Raise([](ScriptManager &h) { h.onTopic("#tarvex", "tarvex", "tarvex here"); })
                                        << none << none;
        // Modes and their parameter arrive as one string, "+o Tarvex".
        QTest::newRow("opped") << "mode.scp" << Raise([](ScriptManager &h) { h.onMode("#tarvex", "bob", "+o Tarvex"); })
                               << QStringList{"PRIVMSG #tarvex :Thanks, bob!\r\n"} << none;
        QTest::newRow("someone else opped") << "mode.scp" << Raise([](ScriptManager &h) { h.onMode("#tarvex", "bob", "+o carol"); })
                                            << none << none;
        // Unchanged, the example does nothing on a quit; quitTakesTheWantedNick() covers it with
        // its constant set.
        QTest::newRow("quit, off") << "quit.scp" << Raise([](ScriptManager &h) { h.onQuit("tarvex2", "bye"); }) << none << none;
        QTest::newRow("connect libera") << "connect.scp" << Raise([](ScriptManager &h) { h.onConnect("Libera"); })
                                        << QStringList{"JOIN #tarvex\r\n"} << none;
        QTest::newRow("connect elsewhere") << "connect.scp" << Raise([](ScriptManager &h) { h.onConnect("EFnet"); }) << none << none;
        // No timer is running here, and the example must still raise no error.
        QTest::newRow("disconnect") << "disconnect.scp" << Raise([](ScriptManager &h) { h.onDisconnect("Libera"); }) << none << none;
        // The event gets the raw line; only the text after the last colon is shown, with a mark in
        // front.
        QTest::newRow("wallops") << "server-line.scp"
                                 << Raise([](ScriptManager &h) { h.onServerLine(":srv WALLOPS :maintenance at noon"); }) << none
                                 << QStringList{"#opers|[wallops] maintenance at noon"};
        QTest::newRow("other lines") << "server-line.scp" << Raise([](ScriptManager &h) { h.onServerLine(":srv 001 tarvex :hi"); })
                                     << none << none;
    }

    void eachExampleDoesWhatItSays()
    {
        QFETCH(QString, file);
        QFETCH(Raise, raise);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, shown);
        QTemporaryDir dir;
        // The folder is new for each row, which matters because QFile::copy() refuses to replace
        // an existing file.
        QVERIFY(QFile::copy(QDir(TARVEX_EXAMPLES "/more").filePath(file), dir.filePath("user.scp")));
        // Declared before the ScriptManager, so it outlives the engine that holds a pointer to it.
        Bot bot;
        if (file == u"server-line.scp")
            bot.windows.append("#opers");
        ScriptManager host(dir.path(), nullptr);
        QStringList boxes;
        // Errors that would open a message box are collected instead. This is set before Reset()
        // so that an error while loading counts as well.
        host.setUi({[&](const QString &, const QString &text, const ScriptManager::ErrorPlace &) { boxes << text; }, {}, {}});
        host.AddObject(&bot, "BOT");
        bot.host = &host;
        // Comes after BOT and its host are in place, because loading runs the script, which may
        // use them at once.
        host.Reset();
        raise(host);
        QCOMPARE(bot.sent, sent);
        QCOMPARE(bot.shown, shown);
        // An example that sent the right lines but also raised an error still fails here.
        QCOMPARE(boxes, QStringList());
    }

    void quitTakesTheWantedNick()
    {
        exampleWith("quit.scp", "Const WantedNick = \"\"", "Const WantedNick = \"tarvex\"");
        Bot bot;
        // The user is on another nick than the wanted one, so there is something to take back.
        bot.NickName = "tarvex_";
        ScriptManager host(m_dir.path(), nullptr);
        host.AddObject(&bot, "BOT");
        host.Reset();
        // Two quits, one line expected: the first is by someone else, the second by the wanted
        // nick in other case.
        host.onQuit("someone", "");
        host.onQuit("TarVex", "ping timeout");
        QCOMPARE(bot.sent, QStringList{"NICK tarvex\r\n"});
    }

    void timerAnnouncesUntilDisconnected()
    {
        // timer.scp and disconnect.scp together, with channels named and a short interval.
        QString code = exampleWith("timer.scp", "Const AnnounceChannels = \"\"", "Const AnnounceChannels = \"#a #b\"");
        // The interval is written out in the script as 30 minutes in milliseconds; 10 ms lets
        // several rounds pass within the test.
        code.replace("30 * 60 * 1000", "10");
        QFile disconnect(QDir(TARVEX_EXAMPLES "/more").filePath("disconnect.scp"));
        QVERIFY(disconnect.open(QIODevice::ReadOnly));
        // Replaces the user.scp that exampleWith() has just written, now with both scripts in one
        // file.
        writeUserCode(code + QString::fromUtf8(disconnect.readAll()));
        Bot bot;
        ScriptManager host(m_dir.path(), nullptr);
        host.AddObject(&bot, "BOT");
        bot.host = &host;
        host.Reset();
        // Four lines are two rounds over two channels, which shows that the timer repeats and does
        // not fire just once. No event is raised: Reset() alone starts it.
        QTRY_VERIFY(bot.sent.size() >= 4);
        QCOMPARE(bot.sent.mid(0, 2), (QStringList{"PRIVMSG #a :Tarvex II: the manual is one /help away.\r\n",
                                                  "PRIVMSG #b :Tarvex II: the manual is one /help away.\r\n"}));
        host.onDisconnect("Libera");
        QVERIFY(host.timerNames().isEmpty());
        const qsizetype sentBefore = bot.sent.size();
        // Past the timer's period: one still running would send again.
        QTest::qWait(50);
        QCOMPARE(bot.sent.size(), sentBefore);
    }

private:
    // The example's text with one line replaced, written as user.scp.
    QString exampleWith(const QString &file, const QString &line, const QString &replacement)
    {
        QFile example(QDir(TARVEX_EXAMPLES "/more").filePath(file));
        if (!example.open(QIODevice::ReadOnly))
            return {};
        QString code = QString::fromUtf8(example.readAll());
        // Only a warning: the test then runs the unchanged script and fails in its own comparison,
        // and this message tells why.
        if (!code.contains(line))
            qWarning("the example no longer holds %s", qPrintable(line));
        code.replace(line, replacement);
        // The text is also returned, so a caller can change it further and write it again.
        writeUserCode(code);
        return code;
    }
    void writeUserCode(const QString &code)
    {
        // Opening for writing empties the file, so a second call leaves nothing of the first.
        QFile user(m_dir.filePath("user.scp"));
        if (user.open(QIODevice::WriteOnly))
            user.write(code.toUtf8());
    }

    // Shared by the tests that change an example; each writes its own user.scp over the last. The
    // table-driven test uses a folder of its own.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestMoreExamples)
#include "tst_more_examples.moc"
