#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class IniFile;

// How to reach one server: its "[SERVER <host>]" section of tarvex2.ini, with its line in
// servers.ini and the defaults for what neither gives.
struct ServerProfile {
    QString host;
    int port = 6667;
    bool tls = false;
    QString password;        // PASS
    QString sasl;            // "PLAIN", "EXTERNAL", "SCRAM-SHA-256" or ""
    QString account;
    QString saslPassword;
    QString certFile;        // PEM with client certificate and key
    QString fingerprint;     // the SHA-256 of a server certificate the user trusts, as written
    bool saslRequired = false;   // SASLREQUIRED: no connection without the account login
};

// A port as users write it: "6697", or "+6697" for TLS. Nothing for other text or a number
// outside 1..65535.
struct PortText {
    int port = 0;
    bool tls = false;
};
std::optional<PortText> ParsePortText(const QString &text);

QString ServerSectionName(const QString &host);   // "SERVER irc.example.net"

inline int DefaultPort(bool tls) { return tls ? 6697 : 6667; }

// servers.ini's port for the host (the first line naming it), when it has a readable one.
std::optional<PortText> ServerListPort(const QString &serverListPath, const QString &host);

// The host's settings. PORT and TLS come from its section when given there, else from its
// servers.ini line ("+6697" is TLS), else the defaults (no TLS; 6697 with TLS, else 6667).
// The secret keys are read as they stand in the file.
ServerProfile ReadServerProfile(const IniFile &settings, const QString &serverListPath, const QString &host);
