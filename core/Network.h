#pragma once

#include "protocol/IrcProxy.h"

#include <QList>
#include <QString>
#include <QStringList>

// One server of a network; "+6697" in the files means TLS.
struct NetworkServer {
    QString host;
    int port = 6667;
    bool tls = false;
};

struct NetworkChannel {
    QString name;
    QString key;
};

// A network the user connects to by name: its servers, tried in turn, and what to do on it.
struct Network {
    QString name;
    QList<NetworkServer> servers;                  // at least one
    QString nick, altNick, userName, realName;     // empty: the [CLIENT] defaults
    QString password;                              // server password (secret)
    QString sasl, account, saslPassword;           // "PLAIN", "EXTERNAL", "SCRAM-SHA-256" or ""; secret
    QList<NetworkChannel> channels;
    QStringList commands;                          // run after connecting, in order
    bool connectAtStart = false;
    IrcProxySettings proxy;                        // its password is a secret too
};
