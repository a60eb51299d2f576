#pragma once

#include "windows/MdiDialogs.h"

#include <QPointer>

class BotSetup;
class Servers;

// The dialog layer as the main window sees it: the Bot Setup window (loaded hidden while the
// client manager is created, kept until shutdown) and the Setup dialog (loaded when first
// shown, again after its close box unloaded it). Both are top-level dialogs of the frame.
// The script host and editor are not part of this layer: a script layer extends this class
// with scriptHostFactory() and showScriptEditor().
class SetupDialogs : public MdiDialogs
{
public:
    quint32 loadBotSetupWindow(QWidget *frame) override;
    BotUserListView *botUserList() override;
    void clientReady(CClientManager &client, QWidget *frame) override;
    void showSetup() override;
    void showBotSetup() override;
    // "BotSetup", "Servers" (with its Add Server dialog) and "AddHost_dlg".
    void unload(const QString &name) override;

    BotSetup *botSetup() const;
    Servers *setup() const;

private:
    QPointer<BotSetup> m_botSetup;
    QPointer<Servers> m_setup;
    QPointer<CClientManager> m_client;
    QPointer<QWidget> m_frame;
};
