#pragma once

#include "windows/ConversationWindow.h"

// A private conversation with one nick: its caption, tag and tab key are the nick.
class messg : public ConversationWindow, public ChildWindowView<messg, MessageView>
{
    Q_OBJECT
public:
    explicit messg(MDI *frame);

    OutputView *output() override;
    void activated() override;

protected:
    void enterPressed(const QString &text) override;
    void controlFocused() override;
    void closeEvent(QCloseEvent *event) override;
};
