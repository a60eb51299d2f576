#include "windows/QueryWindow.h"

#include "core/ClientManager.h"
#include "core/WindowRegistry.h"
#include "windows/FileDrops.h"
#include "windows/MainWindow.h"
#include "windows/RichTextView.h"

#include <QCloseEvent>

QueryWindow::QueryWindow(MainWindow *frame)
    : ConversationWindow(frame, {QStringLiteral("messg"), QStringLiteral("message"), QStringLiteral("messgrtb"),
                                 Minimize::Hides, 0, QFont(QStringLiteral("Verdana"), 10, QFont::Bold)})
{
    // Files dropped on the conversation are offered to the partner.
    FileDrops::acceptOn(this, [this] { return caption(); }, [this] { return client(); });
}

OutputView *QueryWindow::output()
{
    return outputView();
}

void QueryWindow::enterPressed(const QString &text)
{
    ClientManager *core = client();
    if (!core)
        return;
    // Every line is echoed, commands included (text only when the server does not echo it
    // itself); then it goes to the partner (or is carried out).
    if (text.startsWith(u'/') || !core->echoesOwnMessages())
        core->AppendLine(outputView(), QStringLiteral("[[") + core->NickName + QStringLiteral("]]   ") + text,
                         core->CLR_MESSAGE);
    core->ProcessUserCommands(outputView(), text, caption());
}

void QueryWindow::controlFocused()
{
    if (MainWindow *main = frame()) {
        main->selectTab(windowTag());
        main->clearHighlight(windowTag());
    }
}

void QueryWindow::activated()
{
    if (MainWindow *main = frame())
        main->clearHighlight(windowTag());
}

void QueryWindow::closeEvent(QCloseEvent *event)
{
    if (ClientManager *core = client())
        core->messWins()->remove(caption());
    if (MainWindow *main = frame())
        main->removeTab(caption());
    event->accept();
}
