#pragma once

#include "protocol/SaslMechanisms.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class IrcMessage;

// How the session logs in to an account.
struct SaslSettings {
    QString mechanism;   // "PLAIN", "EXTERNAL", "SCRAM-SHA-256", or "" for none
    QString account;
    QString password;
    bool required = false;   // a failed login ends the connection instead of going on without it
};

// IRCv3 capability negotiation and SASL for one connection: "CAP LS 302" first, the capabilities
// the client uses requested from what the server offers, SASL when configured, "CAP END" when
// that is done (or at once when nothing is requested). A server that does not know CAP simply
// registers us with the NICK and USER sent right after "CAP LS", and negotiation is over.
class CapNegotiator
{
public:
    // What handling one server line produced.
    struct Step {
        QList<QByteArray> lines;   // to send now, without CR LF
        QList<QByteArray> requests; // later requests (CAP NEW): through the send queue, rated
        QStringList notes;         // console lines that say what happened
        QString stopReason;        // non-empty: end the connection with this reason
        int stsUpgradePort = 0;    // a plain connection told to move to TLS on this port
        qint64 stsDuration = -1;   // a TLS connection's policy time in seconds (0: remove it)
    };

    // The capabilities the client makes use of.
    static const QStringList &wantedCapabilities();

    // On a plain connection (secure false) a server offering "sts" with a port is left at once
    // for TLS, and nothing is requested before.
    CapNegotiator(const SaslSettings &sasl, bool hasClientCertificate, bool secure = false);
    ~CapNegotiator();

    static QByteArray startLine() { return QByteArrayLiteral("CAP LS 302"); }

    // Handles CAP, AUTHENTICATE, the SASL numerics 900-908, 421 for CAP and 001. Returns false
    // for any other line (the session handles it as usual).
    bool handle(const IrcMessage &message, Step &step);

    bool isEnabled(const QString &capability) const { return m_enabled.contains(capability); }
    bool isNegotiating() const { return m_state != State::Done; }
    // Requested and not yet answered (ACK or NAK): not requested again meanwhile.
    bool isPending(const QString &capability) const { return m_pending.contains(capability); }

private:
    enum class State { Listing, Requesting, Authenticating, Done };

    void handleCap(const IrcMessage &message, Step &step);
    void listed(Step &step);
    bool readSts(const QString &value, Step &step);
    void acknowledged(const QStringList &capabilities, Step &step);
    void refused(const QStringList &capabilities, Step &step);
    void startSasl(Step &step);
    void handleAuthenticate(const QString &data, Step &step);
    void handleSaslReply(int numeric, const IrcMessage &message, Step &step);
    void saslFailed(const QString &why, Step &step);
    void refuseServer(Step &step);
    void sendMessage(const QByteArray &message, Step &step);
    void finish(Step &step);

    SaslSettings m_sasl;
    bool m_hasClientCertificate;
    bool m_secure;
    std::optional<QString> m_sts;   // the "sts" value of the LS reply
    State m_state = State::Listing;
    QStringList m_offered;          // names, in the server's order
    QString m_saslMechanisms;       // the server's "sasl=" value, when it gave one
    QSet<QString> m_enabled;
    QSet<QString> m_pending;        // requested, no ACK or NAK yet
    int m_pendingRequests = 0;
    QByteArray m_challenge;         // a server message arriving in pieces
    std::unique_ptr<ScramSha256> m_scram;
    int m_scramStep = 0;
};
