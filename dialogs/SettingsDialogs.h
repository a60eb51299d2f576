#pragma once

#include "windows/MainWindowDialogs.h"

#include <QPointer>

class BotSetupDialog;
class NetworkListDialog;
class SetupDialog;

// The dialog layer as the main window sees it: the Bot Setup window (its handle given out
// while the client manager is created, the window built when first shown or when a bot user
// first logs in, kept until shutdown) and the Setup dialog (loaded when first shown, again
// after its close box unloaded it). Both are top-level dialogs of the frame.
// The script host and editor are not part of this layer: a script layer extends this class
// with scriptHostFactory() and showScriptEditor().
class SettingsDialogs : public MainWindowDialogs
{
public:
    quint32 loadBotSetupWindow(QWidget *frame) override;
    BotUserListView *botUserList() override;
    void clientReady(ClientManager &client, QWidget *frame) override;
    void showSetup() override;
    void showBotSetup() override;
    void showNetworkList() override;
    bool networkListAtStart() override;
    // "BotSetup", "Servers" (with its Add Server dialog) and "AddHost_dlg".
    void unload(const QString &name) override;

    // Each is null until first built.
    BotSetupDialog *botSetup() const;
    SetupDialog *setup() const;

private:
    // The Bot Setup window, built now if its handle was given out and it was never unloaded.
    BotSetupDialog *loadedBotSetup();

    quint32 m_botSetupHandle = 0;
    bool m_botSetupUnloaded = false;
    QPointer<BotSetupDialog> m_botSetup;
    QPointer<SetupDialog> m_setup;
    QPointer<NetworkListDialog> m_networkList;
    QPointer<ClientManager> m_client;
    QPointer<QWidget> m_frame;
};
