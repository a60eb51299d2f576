#include "windows/WConsole.h"

#include "core/CClientManager.h"
#include "windows/MDI.h"
#include "windows/RichTextView.h"

WConsole::WConsole(MDI *frame)
    : ConversationWindow(frame, {QStringLiteral("WConsole"), QStringLiteral("Console"), QStringLiteral("RTB"),
                                 Minimize::Hides, -50, QFont(QStringLiteral("MS Sans Serif"), 8)})
{
    setWindowTag(QStringLiteral("Console"));
}

OutputView *WConsole::output()
{
    return outputView();
}

void WConsole::enterPressed(const QString &text)
{
    // No echo of its own: a command that echoes does so itself; plain text goes nowhere.
    if (CClientManager *core = client())
        core->ProcessUserCommands(outputView(), text, QString(""));
}

void WConsole::controlFocused()
{
    if (MDI *main = frame())
        main->selectTab(QStringLiteral("Console"));
}
