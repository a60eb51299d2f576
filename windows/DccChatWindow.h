#pragma once

#include "windows/ConversationWindow.h"

// One DCC chat connection. Its tag and DccWins key are the decimal text of its handle, which is
// also the connection's handle in the DCC component. Minimizing leaves it minimized.
class DccChatWindow : public ConversationWindow, public ChildWindowView<DccChatWindow, DccChatView>
{
    Q_OBJECT
    Q_CLASSINFO("ScriptTypeName", "DCCChat")
    Q_PROPERTY(QObject *messgrtb READ outputScript CONSTANT)
public:
    explicit DccChatWindow(MainWindow *frame);

    OutputView *output() override;
    void lockInput() override;
    // Names the peer in the caption: "[nick] DCC Chat"; the chat's end is added to it later.

protected:
    void enterPressed(const QString &text) override;
    void closeEvent(QCloseEvent *event) override;
};
