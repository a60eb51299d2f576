// DCC connections, chat text, transfer progress, and the bot server's users.

#include "core/ClientManager.h"

#include "core/TransferList.h"
#include "core/TransferText.h"
#include "core/Views.h"
#include "core/WindowRegistry.h"
#include "protocol/DccTransfer.h"
#include "protocol/SocketRouter.h"
#include "text/Common.h"

namespace {
constexpr int ErrorColour = 4;
// A DCC_TimeOut above the longest allowed one is replaced by the default, and so is one of 0 or less
// (for that transfer only).
constexpr int LongestTimeOutSeconds = 59;
constexpr int DefaultWatchdogSeconds = 30;
} // namespace

WindowView *ClientManager::dccWindow(QObject *targfrm) const
{
    if (!targfrm)
        return nullptr;
    for (int i = 0; i < m_dccWins->size(); ++i) {
        WindowView *window = m_dccWins->at(i);
        if (window->windowObject() == targfrm)
            return window;
    }
    return nullptr;
}

DccTransferView *ClientManager::transferWindow(QObject *targfrm) const
{
    return dynamic_cast<DccTransferView *>(dccWindow(targfrm));
}

void ClientManager::handleDccConnectionAdded(RoutedObject *Ob)
{
    if (m_router && Ob)
        m_router->Register(Ob, SocketRouter::SocketMessage);
    auto *transfer = qobject_cast<DccTransfer *>(Ob);
    if (!transfer)
        return;
    TransfersOf(*this)->track(transfer);
    // What the component's events do not tell the window: who an offer waits for, and where a
    // resume began.
    connect(transfer, &DccConnection::changed, this, [this, transfer] {
        DccTransferView *window = transferWindow(transfer->window());
        if (!window)
            return;
        switch (transfer->phase()) {
        case DccConnection::Phase::Listening:
        case DccConnection::Phase::AwaitingPeerWord:
            window->setCaption(QStringLiteral("[%1] DCC %2").arg(transfer->nick(),
                                                                  transfer->isSend() ? QStringLiteral("SEND")
                                                                                     : QStringLiteral("GET")));
            window->setLabel(1, transfer->nick());
            window->setLabel(2, transfer->shownName());
            window->setLabel(3, SizeInWords(transfer->size()));
            window->showWaiting(transfer->nick(), int((transfer->deadlineLeftMs() + 999) / 1000));
            break;
        case DccConnection::Phase::Connected:
            window->setStartPosition(transfer->startPosition());
            break;
        default:
            break;
        }
    });
}

void ClientManager::handleDccConnectionRemoved(RoutedObject *Ob)
{
    if (m_router && Ob)
        m_router->Unregister(Ob, SocketRouter::SocketMessage);
}

TransferList *TransfersOf(ClientManager &client)
{
    if (auto *list = client.findChild<TransferList *>(QString(), Qt::FindDirectChildrenOnly))
        return list;
    auto *list = new TransferList(&client);
    QPointer<ClientManager> owner(&client);
    // Cancelled from the list as from the window's own button: the window says so.
    list->setCanceller([owner](quint32 handle) {
        if (!owner)
            return;
        owner->KillDcc(handle);
        if (auto *window = owner->dccWins()->findAs<DccTransferView>(QString::number(handle))) {
            window->stopWatchdog();
            window->showFailure(QStringLiteral("Cancelled"));
        }
    });
    list->setResender([owner](const QString &nick, const QString &path) {
        if (owner)
            owner->SendFilesTo(nick, {path});
    });
    return list;
}

void ClientManager::handleDccWindowOutput(const QString &szLine, QObject *targfrm)
{
    if (WindowView *window = dccWindow(targfrm))
        AppendLine(window->output(), szLine, CLR_MESSAGE);
}

void ClientManager::handleDccChatClosed(const QString &, QObject *targfrm)
{
    auto *window = dynamic_cast<DccChatView *>(dccWindow(targfrm));
    if (!window)
        return;
    window->setCaption(window->caption() + QStringLiteral(" [Session Closed]"));
    window->lockInput();
}

void ClientManager::handleDccFileStarted(const QString &szNick, const QString &szFileName,
                                           const QString &szHostAddr, qint64 lpFileSize, int, QObject *targfrm,
                                           const QString &szOp)
{
    DccTransferView *window = transferWindow(targfrm);
    if (!window)
        return;
    window->setCaption(QStringLiteral("[") + szNick + QStringLiteral("] DCC ") + szOp);
    window->setProgressRange(0, lpFileSize);
    window->setLabel(1, szHostAddr);
    window->setLabel(2, FileNameOf(szFileName));
    window->setLabel(3, SizeInWords(lpFileSize));
    if (DCC_TimeOut > LongestTimeOutSeconds)
        DCC_TimeOut = DefaultWatchdogSeconds;   // kept for later transfers
    const int seconds = DCC_TimeOut > 0 ? DCC_TimeOut : DefaultWatchdogSeconds;
    window->startWatchdog(seconds * 1000);
}

void ClientManager::handleDccProgress(qint64 lpChunk, QObject *targfrm)
{
    DccTransferView *window = transferWindow(targfrm);
    if (!window)
        return;
    const qint64 value = window->progressValue();
    const qint64 maximum = window->progressMaximum();
    if (value + 1 < maximum)
        window->setProgressValue(qBound<qint64>(0, value + lpChunk, maximum));
    window->restartWatchdog();
}

void ClientManager::handleDccFileDone(const QString &, const QString &, const QString &, qint64,
                                          QObject *targfrm)
{
    DccTransferView *window = transferWindow(targfrm);
    if (!window)
        return;
    window->setProgressValue(window->progressMaximum());
    window->setCaption(window->caption() + QStringLiteral(" [Completed]"));
    window->stopWatchdog();
    window->showCompleted();
}

void ClientManager::handleDccFailed(const QString &szReason, QObject *targfrm)
{
    WindowView *window = dccWindow(targfrm);
    if (!window)
        return;
    // The console names the connection by its caption as it was before the failure was added.
    const QString caption = window->caption();
    if (auto *transfer = dynamic_cast<DccTransferView *>(window)) {
        transfer->stopWatchdog();
        transfer->showFailure(szReason);
    } else {
        appendEvent(window->output(), LineEvent::DccNote, {.text = szReason}, ErrorColour);
    }
    appendEvent(consoleOutput(), LineEvent::DccNote, {.text = caption + QStringLiteral(": ") + szReason}, ErrorColour);
}

void ClientManager::handleDccNote(const QString &szLine)
{
    appendEvent(consoleOutput(), LineEvent::DccNote, {.text = szLine}, ErrorColour);
}

void ClientManager::handleBotUserJoined(const QString &szUser, const QString &, int dwCount)
{
    Q_EMIT onBotConnection(szUser, dwCount);
    if (BotUserListView *list = m_windows->botUserList()) {
        list->removeUser(szUser);   // a second login under a listed name keeps one entry
        list->addUser(szUser, szUser);
    }
}

void ClientManager::handleBotUserParted(const QString &szName, int dwCount)
{
    Q_EMIT onBotDisconnection(szName, dwCount);
    if (BotUserListView *list = m_windows->botUserList())
        list->removeUser(szName);
}

void ClientManager::handleBotLoginFailed(const QString &szAccount, const QString &szHost, const QString &szNick,
                                         const QString &szReason)
{
    // What a remote user typed is shown without its control characters.
    QString account = szAccount.left(64);
    for (QChar &c : account) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QLatin1Char('?');
    }
    AppendLine(consoleOutput(),
               QStringLiteral("[BOT] Failed login as \"%1\" from %2 (%3): %4").arg(account, szHost, szNick, szReason),
               ErrorColour);
}

void ClientManager::handleBotUserCommand(QObject *UserOb, const QString &szCommand, const QString &szParams)
{
    const QString user = UserOb ? UserOb->property("User").toString() : QString();
    if (BotUserListView *list = m_windows->botUserList())
        list->setLastCommand(user, QStringLiteral("<") + szCommand + QStringLiteral("> ") + szParams);
    if (m_scripts)
        m_scripts->onBotCommands(UserOb, szCommand, szParams);
}
