#pragma once

#include "windows/ConversationWindow.h"

// A private conversation with one nick: its caption, tag and tab key are the nick.
class QueryWindow : public ConversationWindow, public ChildWindowView<QueryWindow, MessageView>
{
    Q_OBJECT
    Q_CLASSINFO("ScriptTypeName", "messg")
    Q_PROPERTY(QObject *messgrtb READ outputScript CONSTANT)
public:
    explicit QueryWindow(MainWindow *frame);

    OutputView *output() override;
    void activated() override;

protected:
    void enterPressed(const QString &text) override;
    void controlFocused() override;
    void closeEvent(QCloseEvent *event) override;
};
