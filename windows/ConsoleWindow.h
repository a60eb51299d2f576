#pragma once

#include "windows/ConversationWindow.h"

// The console: server text, notices and errors; lines typed here are commands. Its tag and its
// tab's key are "Console".
class ConsoleWindow : public ConversationWindow, public ChildWindowView<ConsoleWindow, ConsoleView>
{
    Q_OBJECT
    Q_CLASSINFO("ScriptTypeName", "WConsole")
    Q_PROPERTY(QObject *RTB READ outputScript CONSTANT)
public:
    explicit ConsoleWindow(MainWindow *frame);

    OutputView *output() override;
    RichTextView *RTB() const { return outputView(); }

protected:
    // Closing a server window hides it with its history; it goes only with the frame.
    void closeEvent(QCloseEvent *event) override;
    void enterPressed(const QString &text) override;
    void controlFocused() override;
};
