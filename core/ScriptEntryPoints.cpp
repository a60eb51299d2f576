// The client manager's members that scripts call with window objects: the objects are turned
// into the views the C++ members take.
#include "core/ClientManager.h"

#include "core/Views.h"

#include <QFileInfo>

namespace {

// The output view of a window object, or the object itself when it is an output view; the
// console's for Nothing. Anything else is an error of the calling script (null returned).
OutputView *scriptBox(const ClientManager &client, QObject *thebox)
{
    if (!thebox) {
        ConsoleView *console = client.windows()->console();
        return console ? console->output() : nullptr;
    }
    if (auto *window = dynamic_cast<WindowView *>(thebox))
        return window->output();
    if (auto *view = dynamic_cast<OutputView *>(thebox))
        return view;
    // A view's script object (chanrtb, messgrtb, RTB) is its child.
    if (auto *view = thebox->parent() ? dynamic_cast<OutputView *>(thebox->parent()) : nullptr)
        return view;
    if (client.scripts())
        client.scripts()->raiseScriptError(QStringLiteral("ProcessUserCommands: thebox is no window or output view"));
    return nullptr;
}

} // namespace

void ClientManager::scriptProcessUserCommands(QObject *thebox, const QString &szLine)
{
    if (OutputView *box = scriptBox(*this, thebox))
        ProcessUserCommands(box, szLine, std::nullopt);
}

void ClientManager::scriptProcessUserCommands(QObject *thebox, const QString &szLine, const QString &szTarget)
{
    if (OutputView *box = scriptBox(*this, thebox))
        ProcessUserCommands(box, szLine, szTarget);
}

void ClientManager::scriptDCCSendchat(const QString &szNick, QObject *targfrm)
{
    auto *chat = dynamic_cast<DccChatView *>(targfrm);
    if (!chat) {
        if (m_scripts)
            m_scripts->raiseScriptError(QStringLiteral("DCCSendchat: targfrm is no DCC chat window"));
        return;
    }
    DCCSendchat(szNick, chat);
}

void ClientManager::scriptDCCSendFile(const QString &szNick, const QString &szFileName, QObject *targfrm)
{
    auto *transfer = dynamic_cast<DccTransferView *>(targfrm);
    QString problem;
    if (!transfer)
        problem = QStringLiteral("DCCSendFile: targfrm is no DCC transfer window");
    else if (!QFileInfo(szFileName).isFile())
        problem = QStringLiteral("DCCSendFile: there is no file \"%1\"").arg(szFileName);
    if (!problem.isEmpty()) {
        if (m_scripts)
            m_scripts->raiseScriptError(problem);
        return;
    }
    DCCSendFile(szNick, szFileName, transfer);
}
