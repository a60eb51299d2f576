#include "windows/ConsoleWindow.h"

#include "core/ClientManager.h"
#include "windows/MainWindow.h"
#include "windows/RichTextView.h"

#include <QCloseEvent>

ConsoleWindow::ConsoleWindow(MainWindow *frame)
    : ConversationWindow(frame, {QStringLiteral("WConsole"), QStringLiteral("Console"), QStringLiteral("RTB"),
                                 Minimize::Hides, -50, SmallInputFont()})
{
    setWindowTag(QStringLiteral("Console"));
}

OutputView *ConsoleWindow::output()
{
    return outputView();
}

void ConsoleWindow::closeEvent(QCloseEvent *event)
{
    MainWindow *main = frame();
    if (main && !main->isShuttingDown()) {
        event->ignore();
        hideInFrame();
        return;
    }
    event->accept();
}

void ConsoleWindow::enterPressed(const QString &text)
{
    // No echo of its own: a command that echoes does so itself; plain text goes nowhere.
    if (ClientManager *core = client())
        core->ProcessUserCommands(outputView(), text, QString(""));
}

void ConsoleWindow::controlFocused()
{
    if (MainWindow *main = frame())
        main->selectTab(listKey());
}
