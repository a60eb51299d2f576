#pragma once

#include "core/NetworkList.h"

#include <QDialog>
#include <QPointer>

class NetworkEditDialog;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The Network List: the names the client uses on every network (the [CLIENT] keys NICKNAME,
// ALTNICKNAME, USERNAME and REALNAME of tarvex2.ini), then the networks of networks.ini with
// Add, Edit, Remove and Connect, and "Show at start". Connect (or a double click) writes the
// names, reports the chosen network with connectRequested and closes; every other close
// (Close, Escape, the close box) writes the names too. A change of the list is written to
// networks.ini at once.
class NetworkListDialog : public QDialog
{
    Q_OBJECT
public:
    // `secrets`: where the network passwords go (null: the desktop's secret service).
    explicit NetworkListDialog(const QString &programDirectory, QWidget *parent = nullptr,
                               NetworkSecrets *secrets = nullptr);

    // Whether the list opens by itself at start: until a connection was made once, or when
    // the user ticked "Show at start".
    static bool shouldShowAtStart(const NetworkList &list);

    // Reads the names and networks.ini again (done at every showing); returns the problems of
    // networks.ini, one line each.
    QStringList reload();
    const NetworkList &networks() const { return m_list; }
    NetworkEditDialog *editDialog() const { return m_edit; }   // the open edit page, if any

    void done(int result) override;

Q_SIGNALS:
    void connectRequested(const QString &networkName);
    // networks.ini was written (a network added, edited or removed).
    void networksChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString settingsPath() const;
    void showProblems(const QStringList &lines);
    QString chosenName() const;
    void fillList(const QString &chosen);
    void updateButtons();
    void editNetwork(const std::optional<Network> &existing);
    void removeNetwork();
    void connectNetwork();
    bool saveList();
    void saveNames();

    QString m_programDirectory;
    NetworkList m_list;
    QStringList m_savedNames;   // the names as read, so that an unchanged file is not rewritten
    QPointer<NetworkEditDialog> m_edit;
    QLineEdit *m_nick;
    QLineEdit *m_altNick;
    QLineEdit *m_userName;
    QLineEdit *m_realName;
    QListWidget *m_networks;
    QPushButton *m_editButton;
    QPushButton *m_removeButton;
    QPushButton *m_connectButton;
    QLabel *m_problems;          // what was wrong with networks.ini, or the name it is kept under
    QCheckBox *m_showAtStart;
};
