#include "protocol/DccProtocol.h"

#include "text/TextDecoding.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <QTimer>


namespace DccProtocol {

namespace {
constexpr qint64 FourGiB = qint64(1) << 32;
constexpr QChar Ctcp(0x01);

bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control;
}
} // namespace

QByteArray encodeAck(qint64 received)
{
    const quint32 value = quint32(quint64(received) & 0xffffffffu);
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[3 - i] = char((value >> (8 * i)) & 0xff);
    return bytes;
}

std::optional<quint32> AckDecoder::feed(const char *data, qint64 length)
{
    std::optional<quint32> last;
    for (qint64 i = 0; i < length; ++i) {
        m_pending[m_pendingLength++] = static_cast<unsigned char>(data[i]);
        if (m_pendingLength < 4)
            continue;
        last = quint32(m_pending[0]) << 24 | quint32(m_pending[1]) << 16 | quint32(m_pending[2]) << 8 | m_pending[3];
        m_pendingLength = 0;
    }
    return last;
}

std::optional<qint64> unwrapAck(quint32 ack, qint64 acked, qint64 sent)
{
    qint64 full = (acked & ~qint64(0xffffffff)) | qint64(ack);
    if (full < acked)
        full += FourGiB;
    if (full > sent)
        return std::nullopt;
    return full;
}

QString offeredName(const QString &fileName)
{
    QString name = fileName;
    for (QChar &c : name) {
        if (isControl(c) || c == QLatin1Char('"'))
            c = QLatin1Char('_');
    }
    if (name.contains(QLatin1Char(' ')))
        name = QLatin1Char('"') + name + QLatin1Char('"');
    return name;
}

static QString ctcpPrivmsg(const QString &nick, const QString &body)
{
    return QStringLiteral("PRIVMSG ") + nick + QStringLiteral(" :") + Ctcp + body + Ctcp + QStringLiteral("\r\n");
}

static QString withToken(const QString &body, const QString &token)
{
    return token.isEmpty() ? body : body + QLatin1Char(' ') + token;
}

QString chatOfferLine(const QString &nick, quint32 address, int port, const QString &token)
{
    return ctcpPrivmsg(nick, withToken(QStringLiteral("DCC CHAT chat %1 %2").arg(address).arg(port), token));
}

QString sendOfferLine(const QString &nick, const QString &fileName, quint32 address, int port, qint64 size,
                      const QString &token)
{
    return ctcpPrivmsg(nick, withToken(QStringLiteral("DCC SEND %1 %2 %3 %4")
                                           .arg(offeredName(fileName)).arg(address).arg(port).arg(size),
                                       token));
}

QString resumeLine(const QString &word, const QString &nick, const QString &fileName, int port, qint64 position,
                   const QString &token)
{
    return ctcpPrivmsg(nick, withToken(QStringLiteral("DCC %1 %2 %3 %4").arg(word, offeredName(fileName))
                                           .arg(port).arg(position),
                                       token));
}

bool isUsableNick(const QString &nick)
{
    if (nick.isEmpty())
        return false;
    for (QChar c : nick) {
        if (c.isSpace() || isControl(c))
            return false;
    }
    return true;
}

QString refusalOfFileName(const QString &fileName)
{
    if (fileName.isEmpty())
        return QStringLiteral("the file name is empty");
    if (fileName == QLatin1String(".") || fileName == QLatin1String(".."))
        return QStringLiteral("\"%1\" is not a file name").arg(fileName);
    for (QChar c : fileName) {
        if (isControl(c))
            return QStringLiteral("the file name contains control characters");
    }
    return QString();
}

void splitPath(const QString &path, QString *folder, QString *fileName)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    *folder = cut < 0 ? QString() : path.left(cut);
    if (cut == 0)
        *folder = QStringLiteral("/");
    *fileName = path.mid(cut + 1);
}

QString numberedName(const QString &fileName, int n)
{
    // The extension is what follows the last dot, unless the name starts with its only dot.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? fileName.left(dot) : fileName;
    const QString extension = dot > 0 ? fileName.mid(dot) : QString();
    return QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(extension);
}

std::optional<QByteArray> LineReader::next()
{
    while (true) {
        const qsizetype lf = m_buffer.indexOf('\n');
        if (m_discarding) {
            if (lf < 0) {
                m_buffer.clear();
                return std::nullopt;
            }
            m_buffer.remove(0, lf + 1);
            m_discarding = false;
            continue;
        }
        if (lf < 0) {
            if (m_buffer.size() <= m_max)
                return std::nullopt;
            QByteArray line = m_buffer.left(m_max);
            m_buffer.clear();
            m_discarding = true;
            return line;
        }
        QByteArray line = m_buffer.left(std::min<qsizetype>(lf, m_max));
        m_buffer.remove(0, lf + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        return line;
    }
}

QString decodeLine(const QByteArray &line)
{
    return DecodeUtf8OrLatin1(line);
}

void closeGracefully(QTcpSocket *socket)
{
    // Owned by the application from now on, so that one still closing at exit is freed.
    socket->setParent(QCoreApplication::instance());
    socket->flush();
    socket->disconnectFromHost();
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        socket->deleteLater();
        return;
    }
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(5000, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}

} // namespace DccProtocol
