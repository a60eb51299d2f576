#pragma once

#include "protocol/IrcProxy.h"

#include <QGroupBox>

class QComboBox;
class QLineEdit;

// The proxy of a network: none, SOCKS5, HTTP CONNECT or the system's, with the host, port, user
// and password of the first two (the password is never shown). The host is handed to the proxy
// as typed: the proxy resolves it (Tor's .onion names work).
class ProxyFields : public QGroupBox
{
    Q_OBJECT
public:
    explicit ProxyFields(const IrcProxySettings &proxy, QWidget *parent = nullptr);

    // The proxy as the fields hold it (a port that is not a number is 0).
    IrcProxySettings proxy() const;

private:
    void followKind();

    QComboBox *m_kind;
    QLineEdit *m_host;
    QLineEdit *m_port;
    QLineEdit *m_user;
    QLineEdit *m_password;
};
