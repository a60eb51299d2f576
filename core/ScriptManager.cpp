#include "core/CScriptManager.h"

#include "core/CClientManager.h"
#include "core/components/SocketRouter.h"
#include "script/vbs/VbsEngine.h"
#include "text/TextDecoding.h"

#include <QDir>
#include <QFile>

CScriptManager::CScriptManager(const QString &programDirectory, SocketRouter *router)
    : m_programDirectory(programDirectory), m_router(router), ScriptEngine(std::make_unique<VbsEngine>())
{
    ScriptEngine->setLanguage(QStringLiteral("VBScript"));
    ScriptEngine->setAllowUI(true);
    ScriptEngine->setTimeLimit(RunTimeLimitMs);
    ScriptEngine->setErrorHandler([this](const VbsError &error) { showScriptError(error); });
    setUi({});
}

CScriptManager::~CScriptManager()
{
    ScriptEngine->reset();
}

ScriptHostFactory CScriptManager::factory(Ui ui)
{
    return [ui = std::move(ui)](CClientManager &client) -> std::unique_ptr<ScriptHost> {
        auto host = std::make_unique<CScriptManager>(client.programDirectory(), client.router());
        host->setUi(ui);
        return host;
    };
}

template <typename Box> auto CScriptManager::withEventsHeld(Box &&box)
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

void CScriptManager::setUi(Ui ui)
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

bool CScriptManager::AddObject(QObject *Ob, const QString &szName)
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

void CScriptManager::Reset()
{
    Enabled = false;
    ScriptEngine->reset();
    for (const Registered &entry : std::as_const(Objects))
        ScriptEngine->addObject(entry.name, entry.object, true);   // a destroyed object is skipped
    loadFile(QStringLiteral("required.scp"));
    loadFile(QStringLiteral("user.scp"));
    Enabled = true;
}

void CScriptManager::loadFile(const QString &fileName)
{
    QFile file(QDir(m_programDirectory).filePath(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return;   // a missing or unreadable file is skipped silently
    ScriptEngine->addCode(DecodeUtf8OrLatin1(file.readAll()));   // a syntax error is reported by the engine
}

void CScriptManager::raiseScriptError(const QString &description)
{
    constexpr int InvalidProcedureCall = 5;
    if (VbsEngine::inScript())
        VbsEngine::raiseInScript(InvalidProcedureCall, description);
}

void CScriptManager::showScriptError(const VbsError &error)
{
    if (!m_ui.warning)
        return;
    withEventsHeld([&] {
        m_ui.warning(QStringLiteral("Script Error"),
                     QStringLiteral("There was an error in your script! ") + error.lineText);
    });
}

bool CScriptManager::runEvent(const QString &procedure, const QVariantList &args)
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

void CScriptManager::onChannelMessage(const QString &szSender, const QString &szChannel, const QString &szLine)
{
    runEvent(QStringLiteral("onChannelMessageEvent"), {szSender, szChannel, szLine});
}

void CScriptManager::onConnectionStatusChange(bool Status)
{
    runEvent(QStringLiteral("onConnectionStatusChangeEvent"), {Status});
}

bool CScriptManager::onNotifyList(const QString &szNotifyList)
{
    return runEvent(QStringLiteral("onNotifyListEvent"), {szNotifyList});
}

bool CScriptManager::onChannelJoin(const QString &szChannel, const QString &szNick)
{
    return runEvent(QStringLiteral("onChannelJoinEvent"), {szChannel, szNick});
}

bool CScriptManager::onChannelPart(const QString &szChannel, const QString &szNick)
{
    return runEvent(QStringLiteral("onChannelPartEvent"), {szChannel, szNick});
}

bool CScriptManager::onBotCommands(QObject *UserOb, const QString &szCommand, const QString &szParams)
{
    return runEvent(QStringLiteral("onBotCommandEvent"), {objectArgument(UserOb), szCommand, szParams});
}

void CScriptManager::onCTCPCommand(const QString &szSender, const QString &szCommand, const QString &szParams)
{
    runEvent(QStringLiteral("onCTCPCommandEvent"), {szSender, szCommand, szParams});
}

void CScriptManager::onChanCommands(QObject *ChannelWindow, const QString &szCommand, const QString &szParams)
{
    runEvent(QStringLiteral("onChanCommandEvent"), {objectArgument(ChannelWindow), szCommand, szParams});
}

void CScriptManager::onMsgCommands(QObject *MessageWindow, const QString &szCommand, const QString &szParams)
{
    runEvent(QStringLiteral("onMsgCommandEvent"), {objectArgument(MessageWindow), szCommand, szParams});
}

void CScriptManager::onConsoleCommands(QObject *ConsoleWindow, const QString &szCommand, const QString &szParams)
{
    runEvent(QStringLiteral("onConsoleCommandEvent"), {objectArgument(ConsoleWindow), szCommand, szParams});
}
