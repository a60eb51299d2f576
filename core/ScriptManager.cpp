#include "core/ScriptManager.h"

#include "core/ClientManager.h"
#include "protocol/SocketRouter.h"
#include "vbs/VbsEngine.h"
#include "text/TextDecoding.h"

#include <QDir>
#include <QFile>
#include <QTimer>

namespace {
constexpr int InvalidProcedureCall = 5;

// Scripts reach the commands they override by name, with or without "/".
QString commandKey(const QString &command)
{
    const QString key = command.trimmed().toLower();
    return key.startsWith(u'/') ? key : QStringLiteral("/") + key;
}

void failScript(const QString &description)
{
    if (VbsEngine::inScript())
        VbsEngine::raiseInScript(InvalidProcedureCall, description);
}

// What the immediate window runs through: a statement in the global context, or an
// expression's value as text. The bracketed names cannot meet a script's own.
const char *const ImmediateHelpers = R"vbs(Sub [immediate statement]([immediate text])
    ExecuteGlobal [immediate text]
End Sub
Function [immediate value]([immediate text])
    Dim [immediate item]
    ' Array keeps an object as it is, where an assignment would take its default value.
    Execute "[immediate item] = Array(" & [immediate text] & ")"
    If IsObject([immediate item](0)) Then
        If [immediate item](0) Is Nothing Then
            [immediate value] = "Nothing"
        Else
            [immediate value] = "<" & TypeName([immediate item](0)) & ">"
        End If
    ElseIf IsNull([immediate item](0)) Then
        [immediate value] = "Null"
    ElseIf IsEmpty([immediate item](0)) Then
        [immediate value] = "Empty"
    ElseIf IsArray([immediate item](0)) Then
        [immediate value] = "<Array>"
    Else
        [immediate value] = CStr([immediate item](0))
    End If
End Function
)vbs";
} // namespace

ScriptManager::ScriptManager(const QString &programDirectory, SocketRouter *router)
    : m_programDirectory(programDirectory), m_router(router), ScriptEngine(std::make_unique<VbsEngine>())
{
    ScriptEngine->setLanguage(QStringLiteral("VBScript"));
    ScriptEngine->setAllowUI(true);
    ScriptEngine->setTimeLimit(RunTimeLimitMs);
    ScriptEngine->setErrorHandler([this](const VbsError &error) { showScriptError(error); });
    setUi({});
}

ScriptManager::~ScriptManager()
{
    ScriptEngine->reset();
}

ScriptHostFactory ScriptManager::factory(Ui ui)
{
    return [ui = std::move(ui)](ClientManager &client) -> std::unique_ptr<ScriptHost> {
        auto host = std::make_unique<ScriptManager>(client.programDirectory(), client.router());
        host->setUi(ui);
        return host;
    };
}

template <typename Box> auto ScriptManager::withEventsHeld(Box &&box)
{
    struct Hold {
        explicit Hold(SocketRouter *router) : router(router)
        {
            if (router)
                router->HoldEvents();
        }
        ~Hold()
        {
            if (router)
                router->ReleaseEvents();
        }
        QPointer<SocketRouter> router;
    } hold(m_router);
    return box();
}

void ScriptManager::setUi(Ui ui)
{
    m_ui = std::move(ui);
    // Without a window layer a script's MsgBox answers OK and its InputBox gives "".
    ScriptEngine->setMsgBoxHandler([this](const QString &prompt, int buttons, const QString &title) {
        constexpr int vbOK = 1;
        return m_ui.messageBox ? withEventsHeld([&] { return m_ui.messageBox(prompt, buttons, title); }) : vbOK;
    });
    ScriptEngine->setInputBoxHandler([this](const QString &prompt, const QString &title, const QString &text) {
        return m_ui.inputBox ? withEventsHeld([&] { return m_ui.inputBox(prompt, title, text); }) : QString();
    });
}

bool ScriptManager::AddObject(QObject *Ob, const QString &szName)
{
    if (!Ob || Objects.size() >= MaxObjects)
        return false;
    for (const Registered &entry : std::as_const(Objects)) {
        if (entry.name.compare(szName, Qt::CaseInsensitive) == 0)
            return false;
    }
    // The engine is not touched: the object becomes visible to scripts at the next Reset.
    Objects.append({szName, Ob});
    return true;
}

void ScriptManager::Reset()
{
    Enabled = false;
    stopTimers();
    m_overrides.clear();
    m_immediateLoaded = false;
    ScriptEngine->reset();
    for (const Registered &entry : std::as_const(Objects))
        ScriptEngine->addObject(entry.name, entry.object, true);   // a destroyed object is skipped
    loadFile(QStringLiteral("required.scp"));
    loadFile(QStringLiteral("user.scp"));
    codeMayHaveChanged();
    Enabled = true;
}

void ScriptManager::loadFile(const QString &fileName)
{
    QFile file(QDir(m_programDirectory).filePath(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return;   // a missing or unreadable file is skipped silently
    // A syntax error is reported by the engine, with the file's name.
    ScriptEngine->addCode(DecodeUtf8OrLatin1(file.readAll()), fileName);
}

void ScriptManager::raiseScriptError(const QString &description)
{
    failScript(description);
}

void ScriptManager::showScriptError(const VbsError &error)
{
    if (!m_ui.warning || m_quietErrors)
        return;
    withEventsHeld([&] {
        m_ui.warning(QStringLiteral("Script Error"),
                     QStringLiteral("There was an error in your script! ") + error.lineText,
                     {error.sourceName, error.line, error.description});
    });
}

bool ScriptManager::run(Event event, const QVariantList &args)
{
    const bool ok = ScriptEngine->run(procedureOf(event), args).ok;
    codeMayHaveChanged();
    return ok;
}

namespace {
QVariant objectArgument(QObject *object)
{
    return QVariant::fromValue(object);
}
} // namespace

void ScriptManager::onChannelMessage(const QString &szSender, const QString &szChannel, const QString &szLine)
{
    runEvent(Event::ChannelMessage, szSender, szChannel, szLine);
}

void ScriptManager::onConnectionStatusChange(bool Status)
{
    runEvent(Event::ConnectionStatusChange, Status);
}

bool ScriptManager::onNotifyList(const QString &szNotifyList)
{
    return runEvent(Event::NotifyList, szNotifyList);
}

bool ScriptManager::onChannelJoin(const QString &szChannel, const QString &szNick)
{
    return runEvent(Event::ChannelJoin, szChannel, szNick);
}

bool ScriptManager::onChannelPart(const QString &szChannel, const QString &szNick)
{
    return runEvent(Event::ChannelPart, szChannel, szNick);
}

bool ScriptManager::onBotCommands(QObject *UserOb, const QString &szCommand, const QString &szParams)
{
    return runEvent(Event::BotCommand, objectArgument(UserOb), szCommand, szParams);
}

void ScriptManager::onCTCPCommand(const QString &szSender, const QString &szCommand, const QString &szParams)
{
    runEvent(Event::CtcpCommand, szSender, szCommand, szParams);
}

void ScriptManager::onChanCommands(QObject *window, const QString &szCommand, const QString &szParams)
{
    runEvent(Event::ChanCommand, objectArgument(window), szCommand, szParams);
}

void ScriptManager::onMsgCommands(QObject *window, const QString &szCommand, const QString &szParams)
{
    runEvent(Event::MsgCommand, objectArgument(window), szCommand, szParams);
}

void ScriptManager::onConsoleCommands(QObject *window, const QString &szCommand, const QString &szParams)
{
    runEvent(Event::ConsoleCommand, objectArgument(window), szCommand, szParams);
}

// ---- Events beyond the ten ----------------------------------------------------------------

const QString &ScriptManager::procedureOf(Event event)
{
    static const std::array<QString, size_t(Event::Count)> names = [] {
        const char *const latin1[] = {
            "onChannelMessageEvent", "onConnectionStatusChangeEvent", "onNotifyListEvent", "onChannelJoinEvent",
            "onChannelPartEvent", "onBotCommandEvent", "onCTCPCommandEvent", "onChanCommandEvent", "onMsgCommandEvent",
            "onConsoleCommandEvent", "onPrivateMessageEvent", "onNoticeEvent", "onNickChangeEvent", "onKickEvent",
            "onTopicEvent", "onModeEvent", "onQuitEvent", "onConnectEvent", "onDisconnectEvent", "onServerLineEvent"};
        static_assert(std::size(latin1) == size_t(Event::Count));
        std::array<QString, size_t(Event::Count)> made;
        for (size_t i = 0; i < made.size(); ++i)
            made[i] = QString::fromLatin1(latin1[i]);
        return made;
    }();
    return names[size_t(event)];
}

bool ScriptManager::defines(Event event) const
{
    Defined &known = m_defined[size_t(event)];
    if (known == Defined::Unknown)
        known = ScriptEngine->hasProcedure(procedureOf(event)) ? Defined::Yes : Defined::No;
    return known == Defined::Yes;
}

void ScriptManager::codeMayHaveChanged()
{
    m_defined.fill(Defined::Unknown);
}

void ScriptManager::onPrivateMessage(const QString &nick, const QString &text)
{
    runExtra(Event::PrivateMessage, nick, text);
}

void ScriptManager::onNotice(const QString &nick, const QString &target, const QString &text)
{
    runExtra(Event::Notice, nick, target, text);
}

void ScriptManager::onNickChange(const QString &oldNick, const QString &newNick)
{
    runExtra(Event::NickChange, oldNick, newNick);
}

void ScriptManager::onKick(const QString &channel, const QString &nick, const QString &by, const QString &reason)
{
    runExtra(Event::Kick, channel, nick, by, reason);
}

void ScriptManager::onTopic(const QString &channel, const QString &nick, const QString &topic)
{
    runExtra(Event::Topic, channel, nick, topic);
}

void ScriptManager::onMode(const QString &target, const QString &nick, const QString &modes)
{
    runExtra(Event::Mode, target, nick, modes);
}

void ScriptManager::onQuit(const QString &nick, const QString &reason)
{
    runExtra(Event::Quit, nick, reason);
}

void ScriptManager::onConnect(const QString &network)
{
    runExtra(Event::Connect, network);
}

void ScriptManager::onDisconnect(const QString &network)
{
    runExtra(Event::Disconnect, network);
}

bool ScriptManager::wantsServerLines() const
{
    return Enabled && defines(Event::ServerLine);
}

void ScriptManager::onServerLine(const QString &line)
{
    runExtra(Event::ServerLine, line);
}

// ---- Overridden commands ------------------------------------------------------------------

void ScriptManager::overrideCommand(const QString &command)
{
    const QString key = commandKey(command);
    if (key.size() < 2 || key.contains(u' ')) {
        failScript(QStringLiteral("OverrideCommand: \"%1\" is no command name").arg(command));
        return;
    }
    m_overrides.insert(key);
}

bool ScriptManager::isOverridden(const QString &command) const
{
    return Enabled && !m_overrides.isEmpty() && m_overrides.contains(commandKey(command));
}

QStringList ScriptManager::overriddenCommands() const
{
    QStringList commands(m_overrides.cbegin(), m_overrides.cend());
    commands.sort();
    return commands;
}

// ---- Timers -------------------------------------------------------------------------------

void ScriptManager::setTimer(const QString &name, int milliseconds, const QString &procedure)
{
    const QString key = name.trimmed().toLower();
    if (key.isEmpty())
        return failScript(QStringLiteral("SetTimer: a timer needs a name"));
    if (milliseconds < 1)
        return failScript(QStringLiteral("SetTimer: the interval is at least 1 millisecond"));
    if (!ScriptEngine->hasProcedure(procedure))
        return failScript(QStringLiteral("SetTimer: the scripts have no procedure \"%1\"").arg(procedure));
    Timer &entry = m_timers[key];
    if (!entry.timer) {
        entry.timer = std::make_unique<QTimer>();
        QObject::connect(entry.timer.get(), &QTimer::timeout, entry.timer.get(), [this, key] { timerFired(key); });
    }
    entry.procedure = procedure;
    entry.timer->start(milliseconds);
}

void ScriptManager::killTimer(const QString &name)
{
    const auto found = m_timers.find(name.trimmed().toLower());
    if (found != m_timers.end())
        dropTimer(found);
}

void ScriptManager::dropTimer(std::map<QString, Timer>::iterator timer)
{
    // The timer whose procedure is running goes once its signal has returned.
    if (timer->first == m_firingTimer) {
        timer->second.timer->stop();
        timer->second.timer.release()->deleteLater();
    }
    m_timers.erase(timer);
}

QStringList ScriptManager::timerNames() const
{
    QStringList names;
    for (const auto &[name, timer] : m_timers)
        names.append(name);
    return names;
}

void ScriptManager::timerFired(const QString &name)
{
    const auto found = m_timers.find(name);
    if (found == m_timers.end() || !Enabled || VbsEngine::inScript())
        return;
    const QString procedure = found->second.procedure;
    m_firingTimer = name;
    const bool ok = ScriptEngine->run(procedure, {}).ok;
    codeMayHaveChanged();
    m_firingTimer.clear();
    if (!ok)
        killTimer(name);   // after the error was shown, not again every tick
}

void ScriptManager::stopTimers()
{
    while (!m_timers.empty())
        dropTimer(m_timers.begin());
}

// ---- The immediate window -----------------------------------------------------------------

QString ScriptManager::runImmediate(const QString &line)
{
    QString text = line.trimmed();
    if (text.isEmpty())
        return {};
    if (!m_immediateLoaded)
        m_immediateLoaded = ScriptEngine->addCode(QString::fromLatin1(ImmediateHelpers), QStringLiteral("Immediate"));
    const bool query = text.startsWith(u'?');
    if (query)
        text = text.mid(1).trimmed();
    const bool wasQuiet = std::exchange(m_quietErrors, true);
    const VbsResult result = ScriptEngine->run(query ? QStringLiteral("immediate value") : QStringLiteral("immediate statement"),
                                               {text});
    m_quietErrors = wasQuiet;
    codeMayHaveChanged();
    if (!result.ok)
        return QStringLiteral("Error %1: %2").arg(result.error.number).arg(result.error.description);
    return query ? result.value.toString() : QString();
}
