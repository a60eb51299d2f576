#pragma once

#include "core/Views.h"

#include <QPointer>
#include <QWidget>

class BotEngine;
class BotUser;
class QPushButton;
class BotUserList;
class BotUserManager;
class QLineEdit;
class QTabWidget;

// The Bot Setup dialog. It exists from the client manager's creation to shutdown, shown or
// hidden: its handle is the bot server's notification window and its "Status" page holds the
// live list of connected bot users (ListView1). "OK" and the close box only hide it, so the
// list and the handle survive; deleting it is the only way to unload it.
//
// Pages: "Status" (the user list; "Kill" ends the chosen user's session, "Alert" sends a line
// to every user logged in; "Max Connections" and "Port" of the bot server, applied when a field
// is left or Enter is pressed), "User Manager" (the bot accounts in tarvex2.ini) and "Vocab
// Manager" (a layout only).
class BotSetupDialog : public QWidget
{
    Q_OBJECT
    Q_CLASSINFO("ScriptTypeName", "BotSetup")
public:
    // `settingsFile`: the tarvex2.ini whose [BOTACCOUNTS] section holds the bot accounts;
    // `handle`: one handed out before the window was built, else a new one.
    explicit BotSetupDialog(const QString &settingsFile, QWidget *parent = nullptr,
                            quint32 handle = NextWindowHandle());

    // Process-unique native handle (also the property "hWnd").
    quint32 handle() const { return m_handle; }
    BotUserListView *userList();

    // The bot server whose Port and MaxConnections the "Status" page edits; the page then
    // shows its current values. May be set once the client manager has created it.
    void setBotServer(BotEngine *bot);

    // Ends the session of the logged-in user `name` (any letter case); nothing for another name.
    void killUser(const QString &name);
    // Sends `line` to every user logged in.
    void alertUsers(const QString &line);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildStatusPage();
    QWidget *buildVocabPage();
    BotUser *loggedInUser(const QString &name) const;
    void enableUserButtons();
    void applyServerNumber(QLineEdit *field, const char *property, int minimum, int maximum);
    void showServerNumbers();

    quint32 m_handle;
    QTabWidget *m_tabs = nullptr;
    BotUserList *m_users = nullptr;
    BotUserManager *m_accounts = nullptr;
    QLineEdit *m_maxConnections = nullptr;
    QLineEdit *m_port = nullptr;
    QPushButton *m_kill = nullptr;
    QPushButton *m_alert = nullptr;
    QPointer<BotEngine> m_bot;
};
