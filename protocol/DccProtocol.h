#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QTcpSocket;

// The wire details of DCC that the engine, its tests and the bot share: offers, byte
// acknowledgements, received file names and line splitting.
namespace DccProtocol {

// Acknowledgements count the bytes received so far in network byte order: 4 bytes, or
// 8 bytes for files of 4 GiB and more (which a 32-bit count cannot reach).
int ackWidth(qint64 fileSize);
QByteArray encodeAck(qint64 received, qint64 fileSize);

// Collects acknowledgements from a byte stream that may split them anywhere.
class AckDecoder
{
public:
    explicit AckDecoder(qint64 fileSize) : m_width(ackWidth(fileSize)) {}
    // Consumes the bytes; returns the last complete count among them, if any.
    std::optional<qint64> feed(const char *data, qint64 length);

private:
    int m_width;
    int m_pendingLength = 0;
    unsigned char m_pending[8] = {};
};

// "DCC CHAT chat <address> <port>" and "DCC SEND <name> <address> <port> <size>", framed as
// CTCP inside a PRIVMSG line that ends in CR LF. A name with blanks is quoted.
QString chatOfferLine(const QString &nick, quint32 address, int port);
QString sendOfferLine(const QString &nick, const QString &fileName, quint32 address, int port, qint64 size);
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
