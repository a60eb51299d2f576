#pragma once

#include "windows/ConversationWindow.h"

// The console: server text, notices and errors; lines typed here are commands. Its tag and its
// tab's key are "Console".
class WConsole : public ConversationWindow, public ChildWindowView<WConsole, ConsoleView>
{
    Q_OBJECT
public:
    explicit WConsole(MDI *frame);

    OutputView *output() override;
    RichTextView *RTB() const { return outputView(); }

protected:
    void enterPressed(const QString &text) override;
    void controlFocused() override;
};
