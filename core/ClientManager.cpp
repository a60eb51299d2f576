#include "core/ClientManager.h"

#include "core/ChatLog.h"
#include "core/IgnoreList.h"
#include "core/Ircv3Events.h"
#include "core/ProgramDir.h"
#include "core/SessionScope.h"
#include "core/SettingDescriptors.h"
#include "core/Settings.h"
#include "core/TransferText.h"
#include "core/Views.h"
#include "core/WindowRegistry.h"
#include "protocol/BotEngine.h"
#include "protocol/DccEngine.h"
#include "protocol/IdentEngine.h"
#include "protocol/IrcEngine.h"
#include "protocol/SocketRouter.h"
#include "protocol/StsPolicyStore.h"
#include "text/AppVersion.h"
#include "text/IniFile.h"
#include "text/Palette.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

namespace {
constexpr int IdentPort = 113;
} // namespace

ClientManager::ClientManager(WindowFactory *windows, const QString &programDirectory,
                               ScriptHostFactory makeScriptHost, QObject *parent)
    : QObject(parent), m_windows(windows), m_programDirectory(programDirectory)
{
    m_router = std::make_unique<SocketRouter>();
    connect(m_router.get(), &SocketRouter::heldEventsDropped, this, [this](int count) {
        AppendLine(consoleOutput(), QStringLiteral("%1 lines dropped while a question was open").arg(count), CLR_NOTICE);
    });
    // Nothing to start for sockets on this platform. The first session's server window is the console.
    m_sessions.push_back(std::make_unique<NetworkSession>(QString(), windows->console()));
    m_session = m_active = m_sessions.front().get();
    if (ConsoleView *console = windows->console())
        windows->windowOpened(console, m_session);
    m_dccWins = new WindowRegistry(this);
    // A log file that cannot be written is said once, in the console (which has no log).
    m_log = std::make_unique<ChatLog>([this](const QString &message) { AppendLine(consoleOutput(), message, CLR_KICK); });
    CompleteSettingsFile(settingsPath());
    m_stsPolicies = std::make_unique<StsPolicyStore>(QDir(m_programDirectory).filePath(QStringLiteral("sts.ini")));
    LoadSettings();
    m_ignores = std::make_unique<IgnoreList>(settingsPath());
    m_ircv3 = std::make_unique<Ircv3Events>(*this);
    StartBotEngine();
    StartIdentEngine();
    CreateDccEngine();
    if (makeScriptHost) {
        m_scripts = makeScriptHost(*this);
        if (m_scripts)
            m_scripts->AddObject(this, QStringLiteral("BOT"));
    }
}

ClientManager::~ClientManager()
{
    m_ircv3.reset();
    // No component event may reach a half-released client.
    for (QObject *component : {static_cast<QObject *>(m_ident.get()), static_cast<QObject *>(m_dcc.get()),
                               static_cast<QObject *>(m_bot.get())}) {
        if (component)
            disconnect(component, nullptr, this, nullptr);
    }
    for (const auto &session : m_sessions) {
        if (session->irc)
            disconnect(session->irc.get(), nullptr, this, nullptr);
    }
    m_router.reset();
    for (const auto &session : m_sessions)
        session->irc.reset();
    m_ident.reset();
    m_scripts.reset();
    m_dcc.reset();
    m_bot.reset();
}

QObject *ClientManager::chanWinsObject() const { return m_session->chanWins; }
QObject *ClientManager::messWinsObject() const { return m_session->messWins; }
QObject *ClientManager::dccWinsObject() const { return m_dccWins; }

QString ClientManager::settingsPath() const
{
    return QDir(m_programDirectory).filePath(SettingsFileName());
}

void ClientManager::LoadSettings()
{
    LoadSettingsInto(this, IniFile(settingsPath()));
}

void ClientManager::StartBotEngine()
{
    m_bot = std::make_unique<BotEngine>();
    m_bot->setProperty("hWnd", m_windows->loadBotSetupWindow());
    m_router->Register(m_bot.get(), SocketRouter::SocketMessage);
    m_bot->setLineSender([this](const QString &line) { Send(line); });
    m_bot->setAccountsFile(settingsPath());
    connect(m_bot.get(), &BotEngine::onUserJoin, this, &ClientManager::handleBotUserJoined);
    connect(m_bot.get(), &BotEngine::onUserPart, this, &ClientManager::handleBotUserParted);
    connect(m_bot.get(), &BotEngine::onUserCommand, this, &ClientManager::handleBotUserCommand);
    connect(m_bot.get(), &BotEngine::onLoginFailed, this, &ClientManager::handleBotLoginFailed);
}

void ClientManager::StartIdentEngine()
{
    m_ident = std::make_unique<IdentEngine>();
    m_ident->setProperty("hWnd", m_windows->loadIdentWindow());
    m_router->Register(m_ident.get(), SocketRouter::SocketMessage);
    m_ident->setProperty("IdentdName", IdentdName);
    m_ident->setProperty("IdentdSystem", IdentdSystem);
    // The standard port; an IDENTD PORT key in the settings file moves it (for tests and for
    // users who redirect port 113 to an unprivileged one).
    bool ok = false;
    const int port = IniFile(settingsPath())
                         .read(QStringLiteral("IDENTD"), QStringLiteral("PORT"))
                         .toInt(&ok);
    m_ident->setProperty("Port", ok && port > 0 && port <= 65535 ? port : IdentPort);
    m_ident->setConnectionLookup([this](quint16 localPort, quint16 remotePort) {
        for (const auto &session : m_sessions) {
            const IrcEngine *irc = session->irc.get();
            if (irc && localPort != 0 && irc->localPort() == localPort && irc->peerPort() == remotePort)
                return true;
        }
        return false;
    });
    connect(m_ident.get(), &IdentEngine::onStatusChanged, this, &ClientManager::showIdentStatus);
    connect(m_ident.get(), &IdentEngine::onNote, this,
            [this](const QString &note) { AppendLine(consoleOutput(), note, CLR_NOTICE); });
    m_ident->Listen();
    // The console is shown only after the client exists: write the note once the loop runs.
    QTimer::singleShot(0, this, [this] { showIdentStatus(m_ident->property("Status").toString()); });
}

void ClientManager::showIdentStatus(const QString &status)
{
    if (status.isEmpty() || status == m_identStatusShown)
        return;
    m_identStatusShown = status;
    AppendLine(consoleOutput(), status, CLR_NOTICE);
}

void ClientManager::CreateDccEngine()
{
    m_dcc = std::make_unique<DccEngine>();
    m_dcc->setLineSender([this](const QString &line) { Send(line); });
    connect(m_dcc.get(), &DccEngine::onAddDCCConn, this, &ClientManager::handleDccConnectionAdded);
    connect(m_dcc.get(), &DccEngine::onDelDCCConn, this, &ClientManager::handleDccConnectionRemoved);
    connect(m_dcc.get(), &DccEngine::onWindowOutput, this, &ClientManager::handleDccWindowOutput);
    connect(m_dcc.get(), &DccEngine::onDCCChatClose, this, &ClientManager::handleDccChatClosed);
    connect(m_dcc.get(), &DccEngine::onDCCFileStart, this, &ClientManager::handleDccFileStarted);
    connect(m_dcc.get(), &DccEngine::onUpdateProgress, this, &ClientManager::handleDccProgress);
    connect(m_dcc.get(), &DccEngine::onDCCFileDone, this, &ClientManager::handleDccFileDone);
    connect(m_dcc.get(), &DccEngine::onDCCFailed, this, &ClientManager::handleDccFailed);
    connect(m_dcc.get(), &DccEngine::onDCCNote, this, &ClientManager::handleDccNote);
}

void ClientManager::createConnection()
{
    NetworkSession *session = m_session;
    session->irc = std::make_unique<IrcEngine>();
    IrcEngine *irc = session->irc.get();
    irc->setProperty("hWnd", hWnd);
    m_router->Register(irc, SocketRouter::SocketMessage);
    // Each event is handled with its session current; a handler is a member of this class or
    // a callable taking the client first.
    auto route = [this, session, irc](auto signal, auto handler) {
        connect(irc, signal, this, [this, session, handler](const auto &...args) {
            SessionScope scope(*this, session);
            std::invoke(handler, this, args...);
        });
    };
    route(&IrcEngine::onConnect, &ClientManager::handleConnected);
    route(&IrcEngine::onDisconnect, &ClientManager::handleDisconnected);
    route(&IrcEngine::onEndMOTD, &ClientManager::handleEndOfMotd);
    route(&IrcEngine::onServerMessage, &ClientManager::handleServerMessage);
    route(&IrcEngine::onError, &ClientManager::handleServerError);
    route(&IrcEngine::onConnectFailed, &ClientManager::handleConnectFailed);
    route(&IrcEngine::onPrivMsg, &ClientManager::handlePrivateMessage);
    route(&IrcEngine::onChanMsg, &ClientManager::handleChannelMessage);
    route(&IrcEngine::onNotice, &ClientManager::handleNoticeTo);
    route(&IrcEngine::onRawLine, [](ClientManager *client, const QString &line) {
        if (client->m_scripts)
            client->m_scripts->onServerLine(line);
    });
    irc->setReportsRawLines(m_scripts && m_scripts->wantsServerLines());
    route(&IrcEngine::onNickInvite, &ClientManager::handleInvite);
    route(&IrcEngine::onTopicChanged, &ClientManager::handleTopicChanged);
    route(&IrcEngine::onNotifyNicks, &ClientManager::handleNotifyReply);
    route(&IrcEngine::onBeginNickList, &ClientManager::handleNamesList);
    route(&IrcEngine::onNickJoin, &ClientManager::handleJoin);
    route(&IrcEngine::onNickPart, &ClientManager::handlePart);
    route(&IrcEngine::onNickQuit, &ClientManager::handleQuit);
    route(&IrcEngine::onNickKick, &ClientManager::handleKick);
    route(&IrcEngine::onNickChanged, &ClientManager::handleNickChanged);
    route(&IrcEngine::onChanMode, &ClientManager::handleChannelMode);
    route(&IrcEngine::onCTCP, &ClientManager::handleCtcp);
    route(&IrcEngine::onNumericReply, &ClientManager::handleNumericReply);
    applyIgnores();
    route(&IrcEngine::onUntrustedCertificate, &ClientManager::handleUntrustedCertificate);
    route(&IrcEngine::onNickAway, &ClientManager::handleNickAway);
    route(&IrcEngine::onHostChanged, &ClientManager::handleHostChanged);
    route(&IrcEngine::onEchoMessage, &ClientManager::handleEchoMessage);
    route(&IrcEngine::onEndMOTD, &ClientManager::joinRequestedChannels);
    route(&IrcEngine::onNetsplit, &ClientManager::handleNetsplit);
    route(&IrcEngine::onMonitorOnline,
          [](ClientManager *client, const QStringList &nicks) { client->handleMonitorChange(nicks, true); });
    route(&IrcEngine::onMonitorOffline,
          [](ClientManager *client, const QStringList &nicks) { client->handleMonitorChange(nicks, false); });
    route(&IrcEngine::onNetjoin, &ClientManager::handleNetjoin);
    irc->setStsPolicies(m_stsPolicies.get());
    m_ircv3->attach(session, irc);
}

void ClientManager::releaseConnection()
{
    if (!m_session->irc)
        return;
    m_router->Unregister(m_session->irc.get(), SocketRouter::SocketMessage);
    disconnect(m_session->irc.get(), nullptr, this, nullptr);
    m_session->irc.reset();
}

void ClientManager::ConnectToIrc()
{
    if (m_session->connected)
        return;
    m_session->quitRequested = false;
    m_session->reconnectTimer.stop();
    releaseConnection();
    createConnection();
    LoadSettings();
    ServerChoice choice{m_session->serverName, 0, std::nullopt};
    if (m_session->serverForNextAttempt) {
        choice = *m_session->serverForNextAttempt;
        m_session->serverName = choice.name;
        m_session->serverForNextAttempt.reset();
    }
    m_session->lastServer = choice;
    if (m_session->name.isEmpty())
        m_session->name = choice.name;
    setUpSession(choice);
    GetVersion();
    m_session->irc->Connect();
}

void ClientManager::DisconnectFromIrc()
{
    disconnectWith(QuitMsg);
}

// A requested disconnect: QUIT with the reason and nothing before it (a bouncer keeps its
// channels). The windows stay, marked, until the user closes them.
void ClientManager::disconnectWith(const QString &reason)
{
    m_session->quitRequested = true;
    m_session->reconnectTimer.stop();
    if (!m_session->connected)
        return;
    if (m_session->irc) {
        m_session->irc->SendData(QStringLiteral("QUIT :") + reason + QStringLiteral("\r\n"));
        m_session->irc->Disconnect();
        Q_EMIT onDisconnect(m_session->irc->property("ServerName").toString());
    }
    releaseConnection();
    m_session->connected = false;
    markDisconnected();
    forgetSessionState();
}

void ClientManager::CleanHouse()
{
    for (const auto &session : m_sessions) {
        closeAll(session->chanWins);
        closeAll(session->messWins);
    }
    closeAll(m_dccWins);
}

void ClientManager::closeAll(WindowRegistry *registry)
{
    while (WindowView *first = registry->at(0)) {
        const QString key = registry->keys().constFirst();
        first->closeWindow();
        // A window that failed to take itself out must not make this loop endless.
        if (registry->at(0) == first)
            registry->remove(key);
    }
}

void ClientManager::Send(const QString &szLine)
{
    if (m_session->irc)
        m_session->irc->SendData(szLine);
}

void ClientManager::SendAutomatic(const QString &szLine)
{
    if (m_session->irc && m_session->irc->queueAutomatic(szLine) == IrcEngine::Queued::DroppedFirst)
        AppendLine(consoleOutput(), QStringLiteral("Too many automatic requests are waiting: further ones are dropped"),
                   CLR_NOTICE);
}

void ClientManager::SendChatText(const QString &szLine, quint32 handle)
{
    m_dcc->SendChatLine(szLine, handle);
}

void ClientManager::KillDcc(quint32 handle)
{
    m_dcc->CloseConnection(handle);
}

void ClientManager::DCCSendchat(const QString &szNick, DccChatView *targfrm)
{
    if (!targfrm)
        return;
    applyDccSettings();
    m_dcc->OfferChat(szNick, targfrm->windowObject());
}

void ClientManager::DCCSendFile(const QString &szNick, const QString &szFileName, DccTransferView *targfrm)
{
    if (!targfrm)
        return;
    applyDccSettings();
    m_dcc->SendFile(szNick, szFileName, QFileInfo(szFileName).size(), 1024, targfrm->windowObject());
}

void ClientManager::GetVersion()
{
    Q_EMIT onQueryAppVersion(QStringLiteral("[%1] %2").arg(AppVersion::Title(), AppVersion::Number()));
    // Before the first connection attempt there is no session to ask: its line is the same for all.
    Q_EMIT onQueryAppVersion(m_session->irc ? m_session->irc->property("Version").toString()
                                   : AppVersion::ComponentLine(QStringLiteral("IrcEngine")));
    Q_EMIT onQueryAppVersion(m_bot->property("Version").toString());
    Q_EMIT onQueryAppVersion(m_dcc->property("Version").toString());
    Q_EMIT onQueryAppVersion(m_ident->property("Version").toString());
    Q_EMIT onQueryAppVersion(m_router->Version());
}

bool ClientManager::ResetScriptEngine()
{
    if (!m_scripts)
        return false;
    m_scripts->Reset();
    followScriptStatus();
    return m_scripts->isEnabled();
}

bool ClientManager::ToggleScriptStatus()
{
    if (!m_scripts)
        return false;
    m_scripts->setEnabled(!m_scripts->isEnabled());
    followScriptStatus();
    return m_scripts->isEnabled();
}

void ClientManager::followScriptStatus()
{
    const bool lines = m_scripts && m_scripts->wantsServerLines();
    for (const auto &session : m_sessions)
        if (session->irc)
            session->irc->setReportsRawLines(lines);
    Q_EMIT onScriptStatusChange(m_scripts && m_scripts->isEnabled());
}

void ClientManager::OverrideCommand(const QString &szCommand)
{
    if (m_scripts)
        m_scripts->overrideCommand(szCommand);
}

void ClientManager::SetTimer(const QString &szName, int milliseconds, const QString &szProcedure)
{
    if (m_scripts)
        m_scripts->setTimer(szName, milliseconds, szProcedure);
}

void ClientManager::KillTimer(const QString &szName)
{
    if (m_scripts)
        m_scripts->killTimer(szName);
}

bool ClientManager::SendFromScriptToWindow(const QString &szKey, const QString &szLine)
{
    WindowRegistry *registry = szKey.startsWith(QLatin1Char('#')) ? m_session->chanWins : m_session->messWins;
    WindowView *window = registry->find(szKey);
    if (!window) {
        if (m_scripts)
            m_scripts->raiseScriptError(
                QStringLiteral("SendFromScriptToWindow: no window is open for \"%1\"").arg(szKey));
        return false;
    }
    AppendLine(window->output(), szLine, CLR_CTCP);
    return true;
}

void ClientManager::AppendLine(OutputView *view, const QString &text, int colourIndex, Activity activity,
                               const QDateTime &time) const
{
    AppendLine(view, ThemedLine{text}, colourIndex, activity, time);
}

LineTheme ClientManager::lineTheme() const
{
    return m_lineTheme;
}

bool ClientManager::event(QEvent *event)
{
    // The theme is read where it is set (the settings file, Apply, a script), not on every line.
    if (event->type() == QEvent::DynamicPropertyChange
        && static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == "Theme")
        m_lineTheme = LineTheme::named(property("Theme").toString());
    return QObject::event(event);
}

void ClientManager::appendEvent(OutputView *view, LineEvent event, const LineFields &fields, int colourIndex,
                                Activity activity, const QDateTime &time) const
{
    const ThemedLine line = lineTheme().format(event, fields);
    if (!line.text.isEmpty())   // an event the theme does not show
        AppendLine(view, line, colourIndex, activity, time);
}

void ClientManager::AppendLine(OutputView *view, const ThemedLine &line, int colourIndex, Activity activity,
                               const QDateTime &time) const
{
    if (!view || (m_ircv3 && m_ircv3->holdLine(view, line, colourIndex, activity, time)))
        return;   // nowhere to show it, or it waits for its window's history
    const QString &text = line.text;
    // A line the server dated (server-time) shows when it was said.
    // Else a line that came from the server shows when it arrived (the view need not ask the clock).
    const IrcEngine *irc = m_session->irc.get();
    const QDateTime said = time.isValid() ? time : irc ? irc->lineTime() : QDateTime();
    const LineStyle style{.colour = PaletteColour(colourIndex),
                          .fontName = FontName,
                          .fontSize = FontSize,
                          .bold = FontBold,
                          .time = said.isValid() ? said.toMSecsSinceEpoch() : irc ? irc->lineArrivalMs() : 0,
                          .stripCodes = StripCodes,
                          .timestampFormat = EffectiveTimeStampFormat(ShowTimeStamps, TimeStampFormat),
                          .scrollbackLines = ScrollbackLines,
                          .nickColumn = line.nickColumn,
                          .columnNick = line.columnNick};
    view->appendStyledLine(text, style);
    m_windows->noteActivity(view, activity, text);
    if (LogEnabled)
        writeLog(view, text, said.isValid() ? said : QDateTime::currentDateTime());
}

QString ClientManager::logTargetOf(OutputView *view) const
{
    for (const auto &session : m_sessions) {
        for (WindowRegistry *registry : {session->chanWins, session->messWins}) {
            for (int i = 0; i < registry->size(); ++i)
                if (registry->at(i)->output() == view)
                    return registry->keys().at(i);
        }
    }
    for (int i = 0; i < m_dccWins->size(); ++i) {
        WindowView *window = m_dccWins->at(i);
        if (window->output() != view)
            continue;
        // A chat window's caption starts with "[nick]".
        const QString caption = window->caption();
        const qsizetype close = caption.indexOf(u']');
        return caption.startsWith(u'[') && close > 1 ? QStringLiteral("dcc ") + caption.mid(1, close - 1) : QString();
    }
    return {};
}

void ClientManager::writeLog(OutputView *view, const QString &text, const QDateTime &time) const
{
    const QString target = logTargetOf(view);
    if (target.isEmpty())
        return;
    m_log->setFolder(LogFolder);
    const NetworkSession *session = sessionOfOutput(view);
    if (!session)
        session = m_session;
    const IrcEngine *irc = session->irc.get();
    const QString network = irc && !irc->serverName().isEmpty() ? irc->serverName() : session->serverName;
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\r|\\n"));
    for (const QString &line : text.split(lineBreak))
        m_log->write(network, target, time, line);
}

OutputView *ClientManager::consoleOutput() const
{
    ConsoleView *console = m_session->console ? m_session->console : m_windows->console();
    return console ? console->output() : nullptr;
}

ChannelView *ClientManager::OpenChannelWindow(const QString &channel)
{
    ChannelView *window = m_windows->createChannelWindow();
    if (!window)
        return nullptr;
    window->setCaption(QStringLiteral("[") + channel + QStringLiteral("]"));
    m_session->chanWins->add(channel, window);
    window->setTag(channel);
    m_windows->windowOpened(window, m_session);
    Q_EMIT onNewChannelWindow(channel);
    window->showWindow();
    return window;
}

MessageView *ClientManager::OpenMessageWindow(const QString &nick, bool inBackground)
{
    MessageView *window = m_windows->createMessageWindow(nick);
    if (!window)
        return nullptr;
    window->setCaption(nick);
    if (inBackground)
        window->showInBackground();
    else
        window->showWindow();
    window->setTag(nick);
    m_session->messWins->add(nick, window);
    m_windows->windowOpened(window, m_session);
    Q_EMIT onNewMessageWindow(nick);
    return window;
}

WindowView *ClientManager::windowOf(OutputView *view) const
{
    if (!view)
        return nullptr;
    for (const auto &session : m_sessions) {
        if (session->console && session->console->output() == view)
            return session->console;
        for (const WindowRegistry *registry : {session->chanWins, session->messWins}) {
            for (WindowView *window : registry->windows())
                if (window->output() == view)
                    return window;
        }
    }
    for (WindowView *window : m_dccWins->windows())
        if (window->output() == view)
            return window;
    return nullptr;
}

ChannelView *ClientManager::channelWindow(const QString &channel) const
{
    NetworkSession::FoundChannel &last = m_session->lastChannelFound;
    const quint64 generation = m_session->chanWins->generation();
    if (last.generation != generation || last.name != channel)
        last = {channel, generation, m_session->chanWins->findAs<ChannelView>(channel)};
    return last.window;
}

void ClientManager::registerDccWindow(WindowView *window)
{
    m_dccWins->add(QString::number(window->handle()), window);
    m_windows->windowOpened(window, m_session);
    window->showWindow();
}

void ClientManager::StartDccChat(const QString &nick)
{
    if (nick.trimmed().isEmpty())
        return;
    DccChatView *window = m_windows->createDccChatWindow();
    if (!window)
        return;
    window->setCaption(DccChatCaption(nick.trimmed()));
    registerDccWindow(window);
    DCCSendchat(nick, window);
}

void ClientManager::SendFilesTo(const QString &nick, const QStringList &paths)
{
    if (nick.trimmed().isEmpty())
        return;
    for (const QString &path : paths) {
        DccTransferView *window = m_windows->createDccTransferWindow();
        if (!window)
            return;
        registerDccWindow(window);
        DCCSendFile(nick, path, window);
    }
}
