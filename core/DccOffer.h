#pragma once

#include <QString>

#include <optional>

// A DCC query as CTCP carries it, taken apart and checked: a chat or file offer (port 0 with a
// token is a passive offer: the sender asks us to listen), or a resume request or its
// acceptance. Anything malformed (too few words, an address, port, size or position that is no
// number or out of range) gives nothing, and what was wrong in *problem.
struct DccOffer
{
    enum class Kind { Chat, Send, Resume, Accept };

    Kind kind = Kind::Chat;
    QString nick;
    QString fileName;   // Send, Resume, Accept: the offered name cut to its last path component
    QString address;    // Chat, Send: dotted IPv4 form
    int port = 0;       // 1..65535, or 0 with a token
    qint64 size = 0;    // Send: 0..2^63-1 bytes
    QString sizeText;   // Send: the size as offered, for the question
    qint64 position = 0;  // Resume, Accept: bytes the receiver has
    QString token;      // passive offers and their answers

    bool isPassive() const { return port == 0; }

    // szExtras: the text after "DCC ", still ending in the CTCP end marker (code 1).
    // An unknown type gives nullopt too. The problem is one short phrase for the user, with
    // the peer's words cut short and meant to be shown as plain text.
    static std::optional<DccOffer> parse(const QString &nick, const QString &szExtras, QString *problem = nullptr);
};

// The offered file name when it is safe to create inside the save folder: not empty, not "."
// or "..", no control characters. Otherwise "".
QString SafeReceivedFileName(const QString &offeredName);

// Why the client will not connect to an offer's address and port ("" when it will): a port below
// 1024 (a system service), 0.0.0.0, broadcast or multicast.
QString RefusalOfOfferTarget(const QString &address, int port);
// Loopback, private (RFC 1918) and link-local addresses: places inside the user's own network.
bool IsLocalNetworkAddress(const QString &address);
// Whether a sender's host (as the IRC server shows it) is a machine of the local network.
bool IsLocalHost(const QString &host);

// Whether a sender ("nick!user@host") is one whose files are accepted without a question:
// `masks` holds nicks or masks with "*" and "?", separated by blanks or commas.
bool IsAutoAcceptedSender(const QString &masks, const QString &sender);
