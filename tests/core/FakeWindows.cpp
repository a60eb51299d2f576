/*
 * Test doubles for the client's windows and script host, plus a fixture that runs a real
 * ClientManager on them. The factory logs each creation request and gives windows close callbacks
 * that call back into the client, which the fixture links in once it is built. Tests then drive
 * the client through the fixture, connect it to a fake server, and read what was recorded in the
 * windows, the call lists or the server's lines.
 */
#include "FakeWindows.h"
#include "TestEvents.h"

#include "core/WindowRegistry.h"
#include "protocol/IrcEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

QStringList FakeNickList::keys() const
{
    QStringList result;
    for (const auto &row : rows)
        result.append(row.first);
    return result;
}

QStringList FakeNickList::texts() const
{
    QStringList result;
    for (const auto &row : rows)
        result.append(row.second);
    return result;
}

// Keys match without regard to case, so "Bob" finds a row stored as "bob". The first match wins,
// and -1 means no row has the key.
int FakeNickList::indexOf(const QString &key) const
{
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).first.toLower() == key.toLower())
            return i;
    }
    return -1;
}

// Unlike the nick list's lookup, this comparison is case-sensitive. An unknown key leaves the list
// as it was.
void FakeBotUserList::removeUser(const QString &key)
{
    users.removeIf([&](const User &user) { return user.key == key; });
}

void FakeBotUserList::setLastCommand(const QString &key, const QString &text)
{
    for (User &user : users) {
        if (user.key == key)
            user.lastCommand = text;
    }
}

FakeWindowFactory::FakeWindowFactory()
{
    consoleWindow.setTag(QStringLiteral("Console"));
    consoleWindow.setObjectName(QStringLiteral("WConsole"));
}

ChannelView *FakeWindowFactory::createChannelWindow()
{
    calls.append(QStringLiteral("createChannelWindow"));
    auto *window = new FakeChannel;
    window->setObjectName(QStringLiteral("chan"));
    // As the real window: a channel still registered is parted; a kicked one is not.
    window->onClose = [this, window] {
        // Comparing the pointer, not just the tag, also covers a different window now registered
        // under the same name: closing this one then neither parts that channel nor unregisters
        // it.
        if (client->chanWins()->find(window->tag()) != window)
            return;
        client->Send(QStringLiteral("PART ") + window->tag() + QStringLiteral("\r\n"));
        client->chanWins()->remove(window->tag());
    };
    return window;
}

MessageView *FakeWindowFactory::createMessageWindow(const QString &nick)
{
    calls.append(QStringLiteral("createMessageWindow ") + nick);
    auto *window = new FakeMessage;
    window->setObjectName(QStringLiteral("messg"));
    window->onClose = [this, window] { client->messWins()->remove(window->tag()); };
    return window;
}

DccChatView *FakeWindowFactory::createDccChatWindow()
{
    calls.append(QStringLiteral("createDccChatWindow"));
    auto *window = new FakeChat;
    // The registry key is the window's handle in decimal, so the handle serves both to end the
    // connection and to drop the entry.
    window->onClose = [this, window] {
        client->KillDcc(window->handle());
        client->dccWins()->remove(QString::number(window->handle()));
    };
    chats.append(window);
    return window;
}

DccTransferView *FakeWindowFactory::createDccTransferWindow()
{
    calls.append(QStringLiteral("createDccTransferWindow"));
    auto *window = new FakeTransfer;
    window->onClose = [this, window] {
        client->KillDcc(window->handle());
        client->dccWins()->remove(QString::number(window->handle()));
    };
    transfers.append(window);
    return window;
}

quint32 FakeWindowFactory::loadBotSetupWindow()
{
    calls.append(QStringLiteral("loadBotSetupWindow"));
    botSetupHandle = NextWindowHandle();
    return botSetupHandle;
}

quint32 FakeWindowFactory::loadIdentWindow()
{
    calls.append(QStringLiteral("loadIdentWindow"));
    identHandle = NextWindowHandle();
    return identHandle;
}

// The question is recorded before any answer, so a callback that inspects the lists already finds
// it. Deferred answers are kept for the test to call later; otherwise `choose` takes precedence
// over `answer`, and with neither set the offer is declined.
void FakeWindowFactory::askAboutOffer(const OfferQuestion &question, std::function<void(OfferAnswer)> answered)
{
    questions.append({question.text, question.title});
    offerQuestions.append(question);
    if (deferAnswers)
        pendingAnswers.append(std::move(answered));
    else if (choose)
        answered(choose(question));
    else
        answered(answer && answer(question.text) ? OfferAnswer::Accept : OfferAnswer::Decline);
}

bool FakeScriptHost::AddObject(QObject *object, const QString &name)
{
    // Names are unique regardless of case: once "Bot" is added, "bot" is refused and the first
    // object stays.
    for (const auto &entry : std::as_const(objects)) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return false;
    }
    objects.append({name, object});
    return true;
}

// Calls are kept as one string, so a method "onJoin" with arguments "#a" and "bob" is stored as
// "onJoin(#a|bob)". While the host is disabled nothing is stored.
void FakeScriptHost::record(const char *method, const QStringList &args)
{
    if (enabled)
        calls.append(QString::fromLatin1(method) + QLatin1Char('(') + args.join(QLatin1Char('|')) + QLatin1Char(')'));
}

// Gives an object a readable label for recorded calls, trying the object name first, then the User
// property, then hWnd. An object with none of these yields an empty string.
QString FakeScriptHost::name(QObject *object)
{
    if (!object)
        return QStringLiteral("null");
    if (!object->objectName().isEmpty())
        return object->objectName();
    if (object->property("User").isValid())
        return object->property("User").toString();
    return object->property("hWnd").toString();
}

QStringList ClientSettings(const QStringList &more)
{
    return QStringList{QStringLiteral("CLIENT/NICKNAME=tarvex"), QStringLiteral("CLIENT/RETRIES=0"), IdentPortSetting()}
           + more;
}

// The resulting list holds CLIENT/RETRIES twice: the 0 from ClientSettings first, then the value
// passed here.
QStringList OfflineClientSettings(int retries)
{
    return ClientSettings({QStringLiteral("CLIENT/ALTNICKNAME=tarvex_"), QStringLiteral("CLIENT/USERNAME=tv"),
                           QStringLiteral("CLIENT/RETRIES=%1").arg(retries),
                           QStringLiteral("CLIENT/SERVERNAME=irc.example.invalid")});
}

// The settings file has to be written before the client is constructed with that directory. A
// factory supplied by the caller is used even when withScriptHost is false; the fake host is only
// the fallback.
ClientFixture::ClientFixture(const QString &programDirectory, const QStringList &settings, bool withScriptHost,
                             ScriptHostFactory scriptHost)
{
    WriteSettings(QDir(programDirectory).filePath(QStringLiteral("tarvex2.ini")), settings);
    ScriptHostFactory factory = std::move(scriptHost);
    if (withScriptHost && !factory) {
        factory = [this](ClientManager &) {
            windows.calls.append(QStringLiteral("createScriptHost"));
            auto host = std::make_unique<FakeScriptHost>();
            // The returned pointer owns the host; `scripts` merely borrows it and must not be used
            // after the owner lets go.
            scripts = host.get();
            return std::unique_ptr<ScriptHost>(std::move(host));
        };
    }
    client = std::make_unique<ClientManager>(&windows, programDirectory, factory);
    // The close callbacks reach the client through this pointer, so it must be set before a test
    // closes a window.
    windows.client = client.get();
    QCoreApplication::processEvents(); // the start-up note is written once the loop runs
    // The start-up output is set aside and the console emptied, so tests see only the lines they
    // cause themselves.
    startLines = console().lines;
    console().lines.clear();
    console().styles.clear();
}

ClientFixture::~ClientFixture()
{
    // The clean-up comes before the reset because window close callbacks need a client that still
    // exists.
    client->CleanHouse();
    client.reset();
}

// Null when no such channel is registered, so callers can also use it to check that a window is
// gone.
FakeChannel *ClientFixture::channel(const QString &name) const
{
    return dynamic_cast<FakeChannel *>(client->chanWins()->find(name));
}

FakeMessage *ClientFixture::message(const QString &nick) const
{
    return dynamic_cast<FakeMessage *>(client->messWins()->find(nick));
}

// Returns false as soon as a step fails. With welcome false it stops after NICK and USER, leaving
// the registration unanswered; otherwise it succeeds only once the welcome text shows in the
// console, waiting at most five seconds.
bool ClientFixture::connectTo(FakeIrcServer &server, bool welcome)
{
    client->ProcessUserCommands(&console(), QStringLiteral("/server 127.0.0.1 %1").arg(server.port()), QString());
    if (!client->irc() || !server.waitForClient())
        return false;
    client->irc()->setFloodControl(10000, 1);
    if (server.waitFor(QRegularExpression(QStringLiteral("^NICK "))).isEmpty()
        || server.waitFor(QRegularExpression(QStringLiteral("^USER "))).isEmpty())
        return false;
    if (!welcome)
        return true;
    // The server registers the client, which may send its own lines from then on.
    server.sendLine(":srv 001 " + client->nickName().toUtf8() + " :Welcome");
    return QTest::qWaitFor([this] { return console().lines.contains(QStringLiteral("Welcome")); }, 5000);
}

QStringList ClientFixture::sentBy(FakeIrcServer &server, const std::function<void()> &action)
{
    static int markers = 0;
    // The closing marker is an automatic request: it leaves after every line the action queued.
    const auto sync = [&](bool automatic) {
        // The counter is static and so shared by all fixtures, which gives each marker a text of
        // its own: an earlier one can't be mistaken for it.
        const QString marker = QStringLiteral("PING :marker-%1").arg(++markers);
        if (automatic)
            client->SendAutomatic(marker + QStringLiteral("\r\n"));
        else
            client->Send(marker + QStringLiteral("\r\n"));
        server.waitFor(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(marker) + QStringLiteral("$")));
        return server.lines().lastIndexOf(marker);
    };
    const qsizetype opening = sync(false);
    action();
    const qsizetype closing = sync(true);
    // A marker that never came (a client that holds its lines) must not pass for "nothing sent".
    if (opening < 0 || closing < 0)
        return {QStringLiteral("(a marker did not arrive)")};
    return server.lines().mid(opening + 1, closing - opening - 1);
}

FakeChannel *ClientFixture::join(const QString &name)
{
    // Uses the client's current nick, so the join counts as its own. No server is needed, as the
    // events are handed straight to the client.
    client->handleJoin(TestEvents::joined(client->nickName(), name));
    client->handleNamesList(name, QString());   // the server's names reply: no request waits
    return channel(name);
}
