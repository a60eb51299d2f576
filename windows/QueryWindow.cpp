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
    core->submitInput(outputView(), text, caption());
}

void QueryWindow::controlFocused()
{
    if (MainWindow *main = frame()) {
        main->selectTab(listKey());
        main->clearHighlight(listKey());
    }
}

void QueryWindow::activated()
{
    if (MainWindow *main = frame())
        main->clearHighlight(listKey());
}

void QueryWindow::closeEvent(QCloseEvent *event)
{
    if (ClientManager *core = client())
        core->windowClosing(this);
    if (MainWindow *main = frame())
        main->forgetWindow(this);
    event->accept();
}
