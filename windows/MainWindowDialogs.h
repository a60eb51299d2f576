#pragma once

#include "core/ScriptHost.h"
#include "core/Views.h"

#include <QMap>
#include <QString>
#include <QWidget>

class ClientManager;

// The top-level dialogs and the script editor live in layers above the windows; the
// application hands the main window this set of them. Names used by unload():
// "BotSetup", "ScriptEditor", "Servers", "AddHost_dlg".
class MainWindowDialogs
{
public:
    virtual ~MainWindowDialogs() = default;
    // The Bot Setup window, loaded hidden while the client manager is created; its handle.
    virtual quint32 loadBotSetupWindow(QWidget *frame) = 0;
    virtual BotUserListView *botUserList() = 0;
    // The script host the client manager creates (none: no scripting).
    virtual ScriptHostFactory scriptHostFactory() { return {}; }
    // The client manager is ready.
    virtual void clientReady(ClientManager &, QWidget *) {}
    virtual void showSetup() {}
    virtual void showBotSetup() {}
    virtual void showScriptEditor() {}
    // The Network List: the nick fields and the networks to connect to.
    virtual void showNetworkList() {}
    // Whether the Network List opens by itself at start (until the user connected once).
    virtual bool networkListAtStart() { return false; }
    // Unloads the named window if it is loaded (shutdown).
    virtual void unload(const QString &) {}
};

// Without the dialog layer: a hidden stand-in for the Bot Setup window that keeps the list of
// connected bot users, and nothing to show for the other commands.
class BareDialogs : public MainWindowDialogs, private BotUserListView
{
public:
    quint32 loadBotSetupWindow(QWidget *frame) override;
    BotUserListView *botUserList() override { return this; }
    void unload(const QString &name) override;

private:
    void addUser(const QString &key, const QString &text) override { m_users.insert(key.toLower(), text); }
    void removeUser(const QString &key) override { m_users.remove(key.toLower()); }
    void setLastCommand(const QString &, const QString &) override {}

    QWidget *m_window = nullptr;
    QMap<QString, QString> m_users;
};
