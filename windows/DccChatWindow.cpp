#include "windows/DCCChat.h"

#include "core/CClientManager.h"
#include "core/WindowRegistry.h"
#include "windows/InputLine.h"
#include "windows/RichTextView.h"

#include <QCloseEvent>

DCCChat::DCCChat(MDI *frame)
    : ConversationWindow(frame, {QStringLiteral("DCCChat"), QStringLiteral("DCC Chat"), QStringLiteral("messgrtb"),
                                 Minimize::StaysMinimized, -50, QFont(QStringLiteral("MS Sans Serif"), 8)})
{
    setWindowTag(QString::number(nativeHandle()));
}

OutputView *DCCChat::output()
{
    return outputView();
}

void DCCChat::lockInput()
{
    // Still reachable for the history keys; nothing more can be typed.
    inputLine()->setReadOnly(true);
}

void DCCChat::enterPressed(const QString &text)
{
    CClientManager *core = client();
    if (!core)
        return;
    if (text.startsWith(u'/')) {
        core->ProcessUserCommands(outputView(), text, std::nullopt);
        return;
    }
    core->AppendLine(outputView(), QStringLiteral("[[") + core->NickName + QStringLiteral("]]   ") + text,
                     core->CLR_MESSAGE);
    core->SendChatText(text + QStringLiteral("\r\n"), nativeHandle());
}

void DCCChat::closeEvent(QCloseEvent *event)
{
    if (CClientManager *core = client()) {
        core->KillDcc(nativeHandle());
        core->dccWins()->remove(windowTag());
    }
    event->accept();
}
