#include "core/ScriptManager.h"

#include "core/ClientManager.h"
#include "protocol/SocketRouter.h"
#include "vbs/VbsEngine.h"
#include "text/TextDecoding.h"

#include <QDir>
#include <QFile>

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
    ScriptEngine->reset();
    for (const Registered &entry : std::as_const(Objects))
        ScriptEngine->addObject(entry.name, entry.object, true);   // a destroyed object is skipped
    loadFile(QStringLiteral("required.scp"));
    loadFile(QStringLiteral("user.scp"));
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
    constexpr int InvalidProcedureCall = 5;
    if (VbsEngine::inScript())
        VbsEngine::raiseInScript(InvalidProcedureCall, description);
}

void ScriptManager::showScriptError(const VbsError &error)
{
    if (!m_ui.warning)
        return;
    withEventsHeld([&] {
        m_ui.warning(QStringLiteral("Script Error"),
                     QStringLiteral("There was an error in your script! ") + error.lineText,
                     {error.sourceName, error.line, error.description});
    });
}

bool ScriptManager::runEvent(const QString &procedure, const QVariantList &args)
{
    if (!Enabled)
        return true;
    // A run-time error has been reported by the engine; a missing procedure is not reported.
    return ScriptEngine->run(procedure, args).ok;
}

namespace {
QVariant objectArgument(QObject *object)
{
    return QVariant::fromValue(object);
}
} // namespace

void ScriptManager::onChannelMessage(const QString &szSender, const QString &szChannel, const QString &szLine)
{
    runEvent(QStringLiteral("onChannelMessageEvent"), {szSender, szChannel, szLine});
}

void ScriptManager::onConnectionStatusChange(bool Status)
{
    runEvent(QStringLiteral("onConnectionStatusChangeEvent"), {Status});
}

bool ScriptManager::onNotifyList(const QString &szNotifyList)
{
    return runEvent(QStringLiteral("onNotifyListEvent"), {szNotifyList});
}

bool ScriptManager::onChannelJoin(const QString &szChannel, const QString &szNick)
{
    return runEvent(QStringLiteral("onChannelJoinEvent"), {szChannel, szNick});
}

bool ScriptManager::onChannelPart(const QString &szChannel, const QString &szNick)
{
    return runEvent(QStringLiteral("onChannelPartEvent"), {szChannel, szNick});
}

bool ScriptManager::onBotCommands(QObject *UserOb, const QString &szCommand, const QString &szParams)
{
    return runEvent(QStringLiteral("onBotCommandEvent"), {objectArgument(UserOb), szCommand, szParams});
}

void ScriptManager::onCTCPCommand(const QString &szSender, const QString &szCommand, const QString &szParams)
{
    runEvent(QStringLiteral("onCTCPCommandEvent"), {szSender, szCommand, szParams});
}

void ScriptManager::onChanCommands(QObject *ChannelWindow, const QString &szCommand, const QString &szParams)
{
    runEvent(QStringLiteral("onChanCommandEvent"), {objectArgument(ChannelWindow), szCommand, szParams});
}

void ScriptManager::onMsgCommands(QObject *MessageWindow, const QString &szCommand, const QString &szParams)
{
    runEvent(QStringLiteral("onMsgCommandEvent"), {objectArgument(MessageWindow), szCommand, szParams});
}

void ScriptManager::onConsoleCommands(QObject *ConsoleWindow, const QString &szCommand, const QString &szParams)
{
    runEvent(QStringLiteral("onConsoleCommandEvent"), {objectArgument(ConsoleWindow), szCommand, szParams});
}
