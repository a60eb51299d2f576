#pragma once

#include <QFrame>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

// The Bot Setup dialog's "User Manager" page (userman_fr): the accounts that may log in to the
// bot, kept in tarvex2.ini through BotAccounts. "Add" creates an account from Name, Pass and
// Access Level; "Remove" deletes the account selected in the list; "Apply Change" gives the
// named account the chosen level and, when Pass is filled, a new password. Passwords are only
// ever stored as salted hashes, never shown, and the Pass field is emptied after each use.
// The outcome of every button shows in a line at the bottom of the page.
class BotUserManager : public QFrame
{
    Q_OBJECT
public:
    static constexpr int HighestLevel = 10;

    explicit BotUserManager(const QString &settingsFile, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh(const QString &select = QString());
    void showAccount();
    void addAccount();
    void removeAccount();
    void applyChange();
    int chosenLevel() const;
    void report(const QString &text);

    QString m_settingsFile;
    QLineEdit *m_name;
    QLineEdit *m_password;
    QComboBox *m_level;
    QListWidget *m_accounts;
    QLabel *m_status;
};
