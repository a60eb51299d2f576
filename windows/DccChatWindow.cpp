#include "windows/DccChatWindow.h"

#include "core/ClientManager.h"
#include "core/WindowRegistry.h"
#include "windows/InputLine.h"
#include "windows/RichTextView.h"

#include <QCloseEvent>

DccChatWindow::DccChatWindow(MainWindow *frame)
    : ConversationWindow(frame, {QStringLiteral("DCCChat"), QStringLiteral("DCC Chat"), QStringLiteral("messgrtb"),
                                 Minimize::StaysMinimized, -50, SmallInputFont()})
{
    setWindowTag(QString::number(nativeHandle()));
}

OutputView *DccChatWindow::output()
{
    return outputView();
}

void DccChatWindow::lockInput()
{
    // Still reachable for the history keys; nothing more can be typed.
    inputLine()->setReadOnly(true);
}

void DccChatWindow::enterPressed(const QString &text)
{
    ClientManager *core = client();
    if (!core)
        return;
    if (text.startsWith(u'/')) {
        core->ProcessUserCommands(outputView(), text, std::nullopt);
        return;
    }
    core->AppendLine(outputView(), QStringLiteral("[[") + core->nickName() + QStringLiteral("]]   ") + text,
                     core->CLR_MESSAGE);
    core->SendChatText(text + QStringLiteral("\r\n"), nativeHandle());
}

void DccChatWindow::closeEvent(QCloseEvent *event)
{
    if (ClientManager *core = client()) {
        core->KillDcc(nativeHandle());
        core->dccWins()->remove(windowTag());
    }
    event->accept();
}
