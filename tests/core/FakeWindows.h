#pragma once

#include "core/ClientManager.h"
#include "core/MemberTooltips.h"
#include "core/ScriptHost.h"
#include "core/Views.h"
#include "tests/support/FakeIrcServer.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/ProgramHome.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// Light windows for the client core's tests: they record what the core does to them and close
// the way real windows do (a channel sends its PART line, every window leaves its registry).

class FakeOutput : public OutputView
{
public:
    void appendStyledLine(const QString &text, const LineStyle &style) override
    {
        lines.append(text);
        styles.append(style);
    }
    QString last() const { return lines.isEmpty() ? QString() : lines.constLast(); }

    QStringList lines;
    QList<LineStyle> styles;
};

class FakeNickList : public NickListView, public MemberTooltips
{
public:
    bool has(const QString &nick) const override { return indexOf(nick) >= 0; }
    void insertFirst(const QString &key, const QString &text) override { rows.prepend({key, text}); }
    void remove(const QString &key) override
    {
        if (const int i = indexOf(key); i >= 0)
            rows.removeAt(i);
    }
    QString text(const QString &key) const override
    {
        const int i = indexOf(key);
        return i < 0 ? QString() : rows.at(i).second;
    }
    void setText(const QString &key, const QString &text) override
    {
        if (const int i = indexOf(key); i >= 0)
            rows[i].second = text;
    }
    QStringList keys() const override;
    void setAway(const QString &key, bool away) override
    {
        if (indexOf(key) >= 0) {
            if (away)
                awayKeys.insert(key.toLower());
            else
                awayKeys.remove(key.toLower());
        }
    }
    void setMemberTooltipSource(Source source) override { tooltips = std::move(source); }
    QString memberTooltip(const QString &key) const override
    {
        return indexOf(key) >= 0 && tooltips ? tooltips(key) : QString();
    }
    // The shown texts, first row first.
    QStringList texts() const;

    QList<QPair<QString, QString>> rows;
    QSet<QString> awayKeys;   // lower-cased
    Source tooltips;

private:
    int indexOf(const QString &key) const;
};

// What every fake window shares; close handling is set by the factory.
template <class View>
class FakeWindow : public QObject, public View
{
public:
    FakeWindow() : m_handle(NextWindowHandle()) { setProperty("hWnd", m_handle); }

    QObject *windowObject() override { return this; }
    quint32 handle() const override { return m_handle; }
    QString caption() const override { return m_caption; }
    void setCaption(const QString &caption) override { m_caption = caption; }
    QString tag() const override { return m_tag; }
    void setTag(const QString &tag) override { m_tag = tag; }
    OutputView *output() override { return &out; }
    void showWindow() override
    {
        shown = true;
        inBackground = false;
    }
    void showInBackground() override
    {
        shown = true;
        inBackground = true;
    }
    void hideWindow() override { shown = false; }
    void clearOutput() override { out = FakeOutput(); }
    void closeWindow() override
    {
        if (closed)
            return;
        closed = true;
        if (onClose)
            onClose();
        deleteLater();
    }

    FakeOutput out;
    bool shown = false;
    bool inBackground = false;   // shown without taking the focus
    bool closed = false;
    std::function<void()> onClose;

private:
    quint32 m_handle;
    QString m_caption;
    QString m_tag;
};

class FakeChannel : public FakeWindow<ChannelView>
{
public:
    NickListView *nickList() override { return &nicks; }
    FakeNickList nicks;
};

using FakeMessage = FakeWindow<MessageView>;
using FakeConsole = FakeWindow<ConsoleView>;

class FakeChat : public FakeWindow<DccChatView>
{
public:
    void lockInput() override { locked = true; }
    bool locked = false;
};

class FakeTransfer : public FakeWindow<DccTransferView>
{
public:
    void setProgressRange(qint64 minimum, qint64 maximum) override
    {
        progressMin = minimum;
        progressMax = maximum;
    }
    qint64 progressValue() const override { return value; }
    qint64 progressMaximum() const override { return progressMax; }
    void setProgressValue(qint64 v) override { value = v; }
    void setLabel(int number, const QString &text) override { labels[number] = text; }
    void startWatchdog(int milliseconds) override
    {
        watchdogMs = milliseconds;
        watchdogRunning = true;
    }
    void restartWatchdog() override { ++watchdogRestarts; }
    void stopWatchdog() override { watchdogRunning = false; }
    // As the real window does, the reason goes into the caption too.
    void showFailure(const QString &reason) override { failure = reason; setCaption(caption() + " [" + reason + "]"); }

    void showCompleted() override { completed = true; }

    qint64 progressMin = -1, progressMax = 0, value = 0;
    bool completed = false;
    QString labels[4];
    int watchdogMs = 0;
    bool watchdogRunning = false;
    int watchdogRestarts = 0;
    QString failure;
};

class FakeBotUserList : public BotUserListView
{
public:
    void addUser(const QString &key, const QString &text) override { users.append({key, text, QString()}); }
    void removeUser(const QString &key) override;
    void setLastCommand(const QString &key, const QString &text) override;

    struct User {
        QString key, text, lastCommand;
    };
    QList<User> users;
};

// Records what the core puts into the channel list window.
class FakeChannelList : public ChannelListView
{
public:
    void beginList(const QString &filter) override
    {
        ++begun;
        this->filter = filter;
        rows.clear();
        ended = false;
    }
    void addChannel(const QString &channel, int users, const QString &topic) override
    {
        rows.append(QStringLiteral("%1|%2|%3").arg(channel).arg(users).arg(topic));
    }
    void endList() override { ended = true; }

    int begun = 0;
    QString filter;
    QStringList rows;   // "channel|users|topic"
    bool ended = false;
};

class FakeWindowFactory : public WindowFactory
{
public:
    FakeWindowFactory();

    // The client whose registries and Send the windows use when they close.
    ClientManager *client = nullptr;

    ConsoleView *console() override { return &consoleWindow; }
    ChannelView *createChannelWindow() override;
    MessageView *createMessageWindow(const QString &nick) override;
    DccChatView *createDccChatWindow() override;
    DccTransferView *createDccTransferWindow() override;
    quint32 loadBotSetupWindow() override;
    BotUserListView *botUserList() override { return &botUsers; }
    ChannelListView *channelList() override { return &channelListWindow; }
    quint32 loadIdentWindow() override;
    void askAboutOffer(const OfferQuestion &question, std::function<void(OfferAnswer)> answered) override;
    CertificateChoice askAboutCertificate(const QString &host, const QString &details) override
    {
        certificateQuestions.append({host, details});
        return certificateAnswer;
    }
    void playSound(const QString &path) override { sounds.append(path); }

    FakeConsole consoleWindow;
    FakeBotUserList botUsers;
    FakeChannelList channelListWindow;
    QStringList calls;                          // "loadBotSetupWindow", "createChannelWindow" ...
    quint32 botSetupHandle = 0, identHandle = 0;
    QList<QPair<QString, QString>> questions;   // (question, title)
    // Answers each question as it is asked: `choose` with any answer, else `answer` with Yes
    // (true) or No; without either every question is answered No. With deferAnswers the
    // answers wait in pendingAnswers, to be given later, as a user does.
    std::function<bool(const QString &question)> answer;
    std::function<OfferAnswer(const OfferQuestion &question)> choose;
    bool deferAnswers = false;
    QList<std::function<void(OfferAnswer)>> pendingAnswers;
    QList<OfferQuestion> offerQuestions;
    QList<QPair<QString, QString>> certificateQuestions;   // (host, details)
    CertificateChoice certificateAnswer = CertificateChoice::Cancel;
    QStringList sounds;
    QList<FakeChat *> chats;
    QList<FakeTransfer *> transfers;
};

// Records every event method call as "method(arg|arg|...)"; window and user objects appear as
// their objectName or, without one, their "hWnd" / "User" property.
class FakeScriptHost : public ScriptHost
{
public:
    bool isEnabled() const override { return enabled; }
    void setEnabled(bool on) override { enabled = on; }
    void Reset() override
    {
        ++resets;
        enabled = true;
    }
    bool AddObject(QObject *object, const QString &name) override;

    void onChannelMessage(const QString &a, const QString &b, const QString &c) override { record("onChannelMessage", {a, b, c}); }
    void onConnectionStatusChange(bool status) override { record("onConnectionStatusChange", {status ? "True" : "False"}); }
    bool onNotifyList(const QString &a) override { record("onNotifyList", {a}); return true; }
    bool onChannelJoin(const QString &a, const QString &b) override { record("onChannelJoin", {a, b}); return true; }
    bool onChannelPart(const QString &a, const QString &b) override { record("onChannelPart", {a, b}); return true; }
    bool onBotCommands(QObject *user, const QString &a, const QString &b) override { record("onBotCommands", {name(user), a, b}); return true; }
    void onCTCPCommand(const QString &a, const QString &b, const QString &c) override { record("onCTCPCommand", {a, b, c}); }
    void onChanCommands(QObject *w, const QString &a, const QString &b) override { record("onChanCommands", {name(w), a, b}); }
    void onMsgCommands(QObject *w, const QString &a, const QString &b) override { record("onMsgCommands", {name(w), a, b}); }
    void onConsoleCommands(QObject *w, const QString &a, const QString &b) override { record("onConsoleCommands", {name(w), a, b}); }

    // Calls recorded while disabled are not made (as the real host does nothing then).
    QStringList calls;
    QList<QPair<QString, QObject *>> objects;
    bool enabled = false;
    int resets = 0;

private:
    void record(const char *method, const QStringList &args);
    static QString name(QObject *object);
};

// A test client's settings: nick "tarvex", no retries, a free ident port, then `more`.
QStringList ClientSettings(const QStringList &more = {});
// The settings of a client that dials no server by itself: ClientSettings() with the
// alternative nick "tarvex_", user "tv" and `retries`.
QStringList OfflineClientSettings(int retries = 0);

// A client manager on fake windows with a settings file in a temporary folder.
struct ClientFixture
{
    // settings: "SECTION/KEY=value" lines written to tarvex2.ini before the client is created.
    // scriptHost: a host of the test's own, used instead of the recording one.
    explicit ClientFixture(const QString &programDirectory, const QStringList &settings = {},
                           bool withScriptHost = true, ScriptHostFactory scriptHost = {});
    ~ClientFixture();

    FakeWindowFactory windows;
    FakeScriptHost *scripts = nullptr;   // owned by the client
    std::unique_ptr<ClientManager> client;
    // What the console showed at start-up (the ident responder's note); console() starts empty.
    QStringList startLines;

    // Connects with "/server 127.0.0.1 <port>" typed in the console and waits until the server
    // has the client's NICK line; flood control is opened up for the tests.
    // `welcome`: the server then registers the client (001) and the test waits for that.
    bool connectTo(FakeIrcServer &server, bool welcome = true);
    // The lines the client sent to server while action ran (a marker line brackets them; the
    // one line "(a marker did not arrive)" when one did not).
    QStringList sentBy(FakeIrcServer &server, const std::function<void()> &action);
    // Opens a channel window as the user's own join and the names reply after it do.
    FakeChannel *join(const QString &name);

    FakeChannel *channel(const QString &name) const;
    FakeMessage *message(const QString &nick) const;
    FakeOutput &console() { return windows.consoleWindow.out; }
};

// A temporary program folder, as a base that outlives the fixture built on it.
struct ProgramFolder
{
    QTemporaryDir folder;
};

// A client in a temporary program folder of its own, its scripts enabled.
struct ClientInFolder : ProgramFolder, ClientFixture
{
    explicit ClientInFolder(const QStringList &settings) : ClientFixture(folder.path(), settings)
    {
        scripts->setEnabled(true);
    }
};
