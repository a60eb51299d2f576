#pragma once

#include "core/Network.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;
class ProxyFields;

// The edit page of one network: its name, its servers (host, port, TLS; "+6697" in the port
// also means TLS), the names it uses instead of the [CLIENT] ones, the login, the channels to
// join with their keys, the commands to run after connecting (one a line) and "connect at
// start". "OK" hands the network to the store function and closes only when it took it;
// otherwise the reason is shown and the page stays open. Escape or "Cancel" change nothing.
class NetworkEditDialog : public QDialog
{
    Q_OBJECT
public:
    // `store` keeps the network, or returns why it cannot ("" when it did).
    using Store = std::function<QString(const Network &)>;

    NetworkEditDialog(const Network &network, Store store, QWidget *parent = nullptr);

    // The network as the fields hold it (a port that is not a number is 0).
    Network network() const;

private:
    void addServerRow(const NetworkServer &server);
    void addChannelRow(const NetworkChannel &channel);
    void save();

    Store m_store;
    QLineEdit *m_name;
    QTableWidget *m_servers;
    QTableWidget *m_channels;
    QLineEdit *m_nick;
    QLineEdit *m_altNick;
    QLineEdit *m_userName;
    QLineEdit *m_realName;
    QLineEdit *m_password;
    QComboBox *m_sasl;
    QLineEdit *m_account;
    QLineEdit *m_saslPassword;
    ProxyFields *m_proxy;
    QPlainTextEdit *m_commands;
    QCheckBox *m_connectAtStart;
};
