// The example scripts of examples/scripts on the script host, with a stand-in for the client
// that records what they send and show.
#include "core/ScriptManager.h"
#include "tests/core/BotUserStandIn.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The members of "BOT" that the examples use.
class ClientStandIn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString NickName MEMBER NickName)
public:
    // Keeps the line as the script passed it, with its line end, so the tests can check that too.
    // Q_INVOKABLE is what lets the script call the method by name.
    Q_INVOKABLE void Send(const QString &szLine) { sent.append(szLine); }
    // Records key and text as one string, "key: text", and reports success as if a window had that
    // key.
    Q_INVOKABLE bool SendFromScriptToWindow(const QString &szKey, const QString &szLine)
    {
        written.append(szKey + ": " + szLine);
        return true;
    }
    QString NickName = QStringLiteral("tarvex");
    QStringList sent;
    QStringList written;
};

// A channel or message window as scripts see it: its caption, its tag (channel or nick) and the
// channel's output member.
class WindowStandIn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString windowTitle MEMBER windowTitle)
    Q_PROPERTY(QString Tag MEMBER Tag)
public:
    // Caption and tag are separate because they can differ: a channel's caption may also hold its
    // topic, while the tag is the bare channel name or nick.
    WindowStandIn(const QString &caption, const QString &tag) : windowTitle(caption), Tag(tag) {}
    // Text written straight to this window. It is kept apart from the client's "written" list, so
    // a test can tell which of the two ways a script used.
    Q_INVOKABLE void UpdateMeFromScript(const QString &szLine) { shown.append(szLine); }
    QString windowTitle;
    QString Tag;
    QStringList shown;
};


// Begins with a space because it follows the nick directly in the expected lines.
const QString Trout = QStringLiteral(" around a bit with a large trout");

} // namespace

class TestExampleScripts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void slapCommand();
    void answersAlsoShowInTheOwnWindow();
    void autoJoinAfterTheMessageOfTheDay();
    void pingWithTimeStampIsAnswered();
    void botCommands();
    void privateTimeAndFriends();

private:
    void load(const QString &userCodeChange = {});

    std::unique_ptr<QTemporaryDir> m_dir;
    // Made anew by load(), which is why every test begins with that call.
    std::unique_ptr<ScriptManager> m_host;
    // Lives as long as the test object, so init() has to empty its records between tests.
    ClientStandIn m_client;
    QStringList m_boxes;
};

void TestExampleScripts::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_client.sent.clear();
    m_client.written.clear();
    m_boxes.clear();
}

// Copies the examples into the program directory (user.scp with the given line replaced) and resets.
void TestExampleScripts::load(const QString &userCodeChange)
{
    // The macro holds the path of the examples as a string literal given by the build, so the
    // scripts tested are the ones in the source tree.
    const QDir examples(QStringLiteral(TARVEX_EXAMPLES));
    for (const QString name : {"required.scp", "user.scp"}) {
        QFile in(examples.filePath(name));
        QVERIFY(in.open(QIODevice::ReadOnly));
        QByteArray code = in.readAll();
        // The text must match the line in user.scp exactly. If it does not, replace() changes
        // nothing and the channel list stays as it was.
        if (name == "user.scp" && !userCodeChange.isEmpty())
            code.replace("Const AutoJoinChannels = \"\"", userCodeChange.toUtf8());
        // The file closes at the end of each turn of the loop, so its contents are on disk before
        // the script host is made.
        QFile out(QDir(m_dir->path()).filePath(name));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(code);
    }
    m_host = std::make_unique<ScriptManager>(m_dir->path(), nullptr);
    ScriptManager::Ui ui;
    // Takes only the text of the warning; where the error happened is left out.
    ui.warning = [this](const QString &, const QString &text, const ScriptManager::ErrorPlace &) { m_boxes.append(text); };
    // Notes title, buttons and prompt joined by "|" and answers 1 at once, so a script that opens
    // a box does not wait for anybody.
    ui.messageBox = [this](const QString &prompt, int buttons, const QString &title) {
        m_boxes.append(QStringLiteral("%1|%2|%3").arg(title).arg(buttons).arg(prompt));
        return 1;
    };
    m_host->setUi(ui);
    // The callbacks and BOT are in place before Reset(), so trouble with the scripts at that point
    // is recorded, and the check that follows prints it.
    m_host->AddObject(&m_client, QStringLiteral("BOT"));
    m_host->Reset();
    QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join('\n')));
}

void TestExampleScripts::slapCommand()
{
    load();
    // The caption shows the topic: the channel comes from the window's tag.
    WindowStandIn channel(QStringLiteral("[#tarvex] all about [it]"), QStringLiteral("#tarvex"));
    // The capital S shows that commands are matched without regard to case.
    m_host->onChanCommands(&channel, "/Slap", "bob");
    // The server gets the action in its CTCP form with a line end, while the window gets the
    // readable classic form without either.
    QCOMPARE(m_client.sent, QStringList({"PRIVMSG #tarvex :\x01" "ACTION slaps bob" + Trout + "\x01\r\n"}));
    QCOMPARE(channel.shown, QStringList({"*tarvex  slaps bob" + Trout}));

    m_host->onChanCommands(&channel, "/dance", "");
    QCOMPARE(channel.shown.last(), QStringLiteral("Unknown command: /dance"));
    // Still the one line from the slap: an unknown command is reported in the window and sends
    // nothing.
    QCOMPARE(m_client.sent.size(), 1);
    QVERIFY(m_boxes.isEmpty());
}

// The greeting and "!time" go to the channel and show in the user's own channel window.
void TestExampleScripts::answersAlsoShowInTheOwnWindow()
{
    load();
    m_host->onChannelJoin("#tarvex", "bob");
    m_host->onChannelJoin("#tarvex", "BOB");   // greeted once
    // Spaces around the word and capital letters must not keep "!time" from being recognized.
    m_host->onChannelMessage("bob", "#tarvex", " !TIME ");
    // One greeting and one time. If BOB were taken for somebody other than bob, there would be
    // three lines.
    QCOMPARE(m_client.sent.size(), 2);
    QCOMPARE(m_client.sent.first(), QStringLiteral("PRIVMSG #tarvex :Welcome to #tarvex, bob!\r\n"));
    QCOMPARE(m_client.written.size(), 2);
    QCOMPARE(m_client.written.first(), QStringLiteral("#tarvex: [[tarvex]]   Welcome to #tarvex, bob!"));
    QVERIFY(m_client.sent.last().startsWith("PRIVMSG #tarvex :bob: it is "));
    // "PRIVMSG #tarvex :" is 17 characters long, and the last two are the line end. Cutting both
    // off leaves the spoken text, which must be the same in the window.
    QCOMPARE(m_client.written.last(), "#tarvex: [[tarvex]]   " + m_client.sent.last().mid(17).chopped(2));
    QVERIFY(m_boxes.isEmpty());
}

void TestExampleScripts::autoJoinAfterTheMessageOfTheDay()
{
    // The two spaces between the names are meant: they must not lead to a JOIN with an empty name.
    load(QStringLiteral("Const AutoJoinChannels = \"#tarvex  #help\""));
    m_host->onConnectionStatusChange(true);
    QCOMPARE(m_client.sent, QStringList({"JOIN :#tarvex\r\n", "JOIN :#help\r\n"}));
    m_host->onConnectionStatusChange(false);
    // Losing the connection adds nothing to the two joins already sent.
    QCOMPARE(m_client.sent.size(), 2);
    QVERIFY(m_boxes.isEmpty());
}

void TestExampleScripts::pingWithTimeStampIsAnswered()
{
    load();
    // The argument arrives with its closing marker, and the answer must carry that marker once,
    // not twice.
    m_host->onCTCPCommand("bob", "PING", QStringLiteral("1700000000 123\x01"));
    // A CTCP command that gets no answer: the list below still holds the PING reply alone.
    m_host->onCTCPCommand("bob", "SOUND", "ding.wav");
    QCOMPARE(m_client.sent, QStringList({"NOTICE bob :\x01PING 1700000000 123\x01\r\n"}));
}

void TestExampleScripts::botCommands()
{
    load();
    BotUserStandIn user;
    QVERIFY(m_host->onBotCommands(&user, "help", ""));
    // Capitals are accepted here too, and both calls must return true.
    QVERIFY(m_host->onBotCommands(&user, "TIME", ""));
    QCOMPARE(user.sent.size(), 2);
    QCOMPARE(user.sent.first(), QStringLiteral("Hello alice, I know these commands: time, help."));
    QVERIFY(user.sent.last().startsWith("It is "));
}

void TestExampleScripts::privateTimeAndFriends()
{
    load();
    WindowStandIn conversation(QStringLiteral("bob"), QStringLiteral("bob"));
    m_host->onMsgCommands(&conversation, "/time", "");
    QCOMPARE(m_client.sent.size(), 1);
    // The time itself varies, so a pattern checks the fixed text around it, the receiver and the
    // line end.
    QVERIFY(QRegularExpression("^PRIVMSG bob :It is .+ here\\.\r\n$").match(m_client.sent.first()).hasMatch());
    // The answer also shows in the user's own window.
    QCOMPARE(m_client.written.size(), 1);
    QVERIFY(QRegularExpression("^bob: \\[\\[tarvex\\]\\]   It is .+ here\\.$").match(m_client.written.first()).hasMatch());

    WindowStandIn console(QStringLiteral("Console"), QStringLiteral("Console"));
    // Asked before any notify list has come in, so the first box must say that nobody is known to
    // be online.
    m_host->onConsoleCommands(&console, "/friends", "");
    // The list comes with spaces at both ends, which the second box must not show.
    QVERIFY(m_host->onNotifyList(" bob carol "));
    m_host->onConsoleCommands(&console, "/friends", "");
    QCOMPARE(m_boxes, QStringList({"Friends|64|None of your notify list is online (or the list was not polled yet).",
                                   "Friends|64|Online now: bob carol"}));
}

QTEST_GUILESS_MAIN(TestExampleScripts)
#include "tst_example_scripts.moc"
