#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QTcpSocket;

// The wire details of DCC that the engine, its tests and the bot share: offers, byte
// acknowledgements, received file names and line splitting.
namespace DccProtocol {

// Acknowledgements count the bytes of the file received so far (with a resume, from the file's
// start) in network byte order, always in 4 bytes: the count modulo 2^32, as established
// clients send and expect for every size.
QByteArray encodeAck(qint64 received);

// Collects acknowledgements from a byte stream that may split them anywhere.
class AckDecoder
{
public:
    // Consumes the bytes; returns the last complete 32-bit count among them, if any.
    std::optional<quint32> feed(const char *data, qint64 length);

private:
    int m_pendingLength = 0;
    unsigned char m_pending[4] = {};
};

// The full count that a 32-bit acknowledgement stands for, as a sender knows it: the first value
// from `acked` on that is congruent to it modulo 2^32; nothing when that lies beyond `sent`.
std::optional<qint64> unwrapAck(quint32 ack, qint64 acked, qint64 sent);

// "DCC CHAT chat <address> <port>" and "DCC SEND <name> <address> <port> <size>", framed as
// CTCP inside a PRIVMSG line that ends in CR LF. A name with blanks is quoted. A passive offer
// has port 0 and a token, which the answer (an offer with a real port) carries back.
QString chatOfferLine(const QString &nick, quint32 address, int port, const QString &token = QString());
QString sendOfferLine(const QString &nick, const QString &fileName, quint32 address, int port, qint64 size,
                      const QString &token = QString());
// "DCC RESUME <name> <port> <position> [token]" (asked by the receiver) and "DCC ACCEPT ..."
// (the sender's answer); `word` is "RESUME" or "ACCEPT".
QString resumeLine(const QString &word, const QString &nick, const QString &fileName, int port, qint64 position,
                   const QString &token = QString());
// The file name as an offer may carry it: control characters and quotes become "_",
// enclosing quotes are added when it holds a blank.
QString offeredName(const QString &fileName);

// A nick that can stand in a PRIVMSG line: not empty, no blanks or control characters.
bool isUsableNick(const QString &nick);

// Why the last component of a received path may not be used, or "" when it may.
QString refusalOfFileName(const QString &fileName);
// Splits a full path at its last "/" or "\".
void splitPath(const QString &path, QString *folder, QString *fileName);
// "name (1).ext", "name (2).ext" ...: the n-th alternative of a file name.
QString numberedName(const QString &fileName, int n);

// Splits a byte stream into lines at LF, dropping a CR before it. A line longer than the
// cap is cut there and the rest of it is discarded.
class LineReader
{
public:
    explicit LineReader(int maxLineLength = 4096) : m_max(maxLineLength) {}
    void append(const QByteArray &bytes) { m_buffer.append(bytes); }
    // The next complete line, or nothing until more bytes arrive.
    std::optional<QByteArray> next();
    qsizetype pending() const { return m_buffer.size(); }

private:
    QByteArray m_buffer;
    int m_max;
    bool m_discarding = false;
};

// Text of a received line: UTF-8 when valid, else Latin-1.
QString decodeLine(const QByteArray &line);

// Closes a socket that its owner is done with: it is detached from its parent and deletes
// itself once the bytes written last (a final acknowledgement, a farewell) have left, or after
// a few seconds when the peer does not take them. Disconnect its signals from the owner first.
void closeGracefully(QTcpSocket *socket);

} // namespace DccProtocol
