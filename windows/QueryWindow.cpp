#include "windows/messg.h"

#include "core/CClientManager.h"
#include "core/WindowRegistry.h"
#include "windows/MDI.h"
#include "windows/RichTextView.h"

#include <QCloseEvent>

messg::messg(MDI *frame)
    : ConversationWindow(frame, {QStringLiteral("messg"), QStringLiteral("message"), QStringLiteral("messgrtb"),
                                 Minimize::Hides, 0, QFont(QStringLiteral("Verdana"), 10, QFont::Bold)})
{
}

OutputView *messg::output()
{
    return outputView();
}

void messg::enterPressed(const QString &text)
{
    CClientManager *core = client();
    if (!core)
        return;
    // Every line is echoed, commands included; then it goes to the partner (or is carried out).
    core->AppendLine(outputView(), QStringLiteral("[[") + core->NickName + QStringLiteral("]]   ") + text,
                     core->CLR_MESSAGE);
    core->ProcessUserCommands(outputView(), text, caption());
}

void messg::controlFocused()
{
    if (MDI *main = frame()) {
        main->selectTab(windowTag());
        main->clearHighlight(windowTag());
    }
}

void messg::activated()
{
    if (MDI *main = frame())
        main->clearHighlight(windowTag());
}

void messg::closeEvent(QCloseEvent *event)
{
    if (CClientManager *core = client())
        core->messWins()->remove(caption());
    if (MDI *main = frame())
        main->removeTab(caption());
    event->accept();
}
