#pragma once

#include <QString>

#include <optional>

// A DCC offer as a CTCP DCC query carries it, taken apart and checked. Anything malformed
// (too few words, an address, port or size that is no number or out of range) gives no offer.
struct DccOffer
{
    enum class Kind { Chat, Send };

    Kind kind = Kind::Chat;
    QString nick;
    QString fileName;   // Send: the offered name cut to its last path component
    QString address;    // dotted IPv4 form
    int port = 0;       // 1..65535
    qint64 size = 0;    // Send: 0..2^63-1 bytes
    QString sizeText;   // Send: the size as offered, for the question

    // szExtras: the text after "DCC ", still ending in the CTCP end marker (code 1).
    // An unknown offer type gives nullopt too.
    static std::optional<DccOffer> parse(const QString &nick, const QString &szExtras);
};

// The offered file name when it is safe to create inside the save folder: not empty, not "."
// or "..", no control characters. Otherwise "".
QString SafeReceivedFileName(const QString &offeredName);
