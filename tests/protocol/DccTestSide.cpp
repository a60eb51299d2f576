#include "tests/protocol/DccTestSide.h"

#include "tests/support/DccRouting.h"

#include <QHostAddress>
#include <QTimer>

std::optional<DccOffer> parseDccOffer(const QString &line)
{
    const QString marker = QStringLiteral(":\x01" "DCC ");
    const qsizetype start = line.indexOf(marker);
    const qsizetype end = line.lastIndexOf(QChar(0x01));
    if (start < 0 || end <= start + 1)
        return std::nullopt;
    QString body = line.mid(start + marker.size(), end - start - marker.size());
    DccOffer offer;
    offer.type = body.section(QLatin1Char(' '), 0, 0).toUpper();
    body = body.section(QLatin1Char(' '), 1);
    QString second;
    if (body.startsWith(QLatin1Char('"'))) {
        const qsizetype close = body.indexOf(QLatin1Char('"'), 1);
        if (close < 0)
            return std::nullopt;
        second = body.mid(1, close - 1);
        body = body.mid(close + 2);
    } else {
        second = body.section(QLatin1Char(' '), 0, 0);
        body = body.section(QLatin1Char(' '), 1);
    }
    const QStringList rest = body.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (rest.size() < 2)
        return std::nullopt;
    offer.name = second;
    if (offer.type == QLatin1String("RESUME") || offer.type == QLatin1String("ACCEPT")) {
        offer.port = rest[0].toInt();
        offer.size = rest[1].toLongLong();
        offer.token = rest.value(2);
        return offer;
    }
    offer.address = QHostAddress(rest[0].toUInt()).toString();
    offer.port = rest[1].toInt();
    const bool chat = offer.type == QLatin1String("CHAT");
    offer.size = chat ? 0 : rest.value(2).toLongLong();
    offer.token = rest.value(chat ? 2 : 3);
    return offer;
}

DccTestSide::DccTestSide(const QString &nick, const QString &saveDir)
    : nick(nick), saveDir(saveDir), m_nextHandle(nick.size() * 100 + 1)
{
    engine.setLocalAddress(QHostAddress(QHostAddress::LocalHost).toIPv4Address());
    RouteDccConnections(engine, router, this, live);
    connect(&engine, &DccEngine::onWindowOutput, this, [this](const QString &line, QObject *) {
        lines << line;
        events << QStringLiteral("line ") + line;
    });
    connect(&engine, &DccEngine::onDCCChatClose, this, [this](const QString &, QObject *) {
        ++chatClosed;
        events << QStringLiteral("closed");
    });
    connect(&engine, &DccEngine::onDCCFileStart, this,
            [this](const QString &, const QString &path, const QString &, qint64, int, QObject *, const QString &op) {
                events << QStringLiteral("start %1 %2").arg(op, path);
            });
    connect(&engine, &DccEngine::onUpdateProgress, this, [this](qint64 chunk, QObject *) {
        progressTotal += chunk;
        if (++progressReports == 1 && onFirstProgress)
            onFirstProgress();
    });
    connect(&engine, &DccEngine::onDCCFileDone, this,
            [this](const QString &, const QString &path, const QString &, qint64, QObject *) {
                ++done;
                lastDonePath = path;
                events << QStringLiteral("done ") + path;
            });
    connect(&engine, &DccEngine::onDCCNote, this, [this](const QString &line) { notes << line; });
    connect(&engine, &DccEngine::onDCCFailed, this, [this](const QString &reason, QObject *) {
        failures << reason;
        events << QStringLiteral("failed ") + reason;
    });
}

void DccTestSide::link(DccTestSide &from, DccTestSide &to)
{
    DccTestSide *source = &from;
    DccTestSide *target = &to;
    from.engine.setLineSender([source, target](const QString &line) {
        source->offersSent << line;
        // The client answers after its question, not inside the send.
        QTimer::singleShot(0, target, [source, target, line] { target->acceptOffer(source->nick, line); });
    });
}

QObject *DccTestSide::newWindow()
{
    auto *window = new QObject(this);
    window->setProperty("hWnd", m_nextHandle++);
    windows << window;
    return window;
}

void DccTestSide::acceptOffer(const QString &fromNick, const QString &line)
{
    const std::optional<DccOffer> offer = parseDccOffer(line);
    if (!offer)
        return;
    const bool chat = offer->type == QLatin1String("CHAT");
    if (offer->type == QLatin1String("RESUME")) {
        engine.resumeRequested(fromNick, offer->port, offer->size, offer->token);
        return;
    }
    if (offer->type == QLatin1String("ACCEPT")) {
        engine.resumeAccepted(fromNick, offer->port, offer->size, offer->token);
        return;
    }
    if (offer->port != 0 && !offer->token.isEmpty()
        && engine.answerPassive(fromNick, chat, offer->token, offer->address, offer->port))
        return;
    if (!autoAccept)
        return;
    if (chat) {
        if (offer->port == 0)
            engine.acceptPassiveChat(fromNick, offer->token, newWindow());
        else
            engine.AcceptChat(fromNick, offer->address, offer->port, newWindow());
        return;
    }
    if (offer->type != QLatin1String("SEND"))
        return;
    DccFileOffer file;
    file.nick = fromNick;
    file.fileName = offer->name;
    file.address = offer->address;
    file.port = offer->port;
    file.size = offer->size;
    file.token = offer->token;
    if (resumeFrom >= 0)
        engine.receiveFile(file, resumePath, resumeFrom, 1024, newWindow());
    else
        engine.receiveFile(file, saveDir + QLatin1Char('/') + offer->name, -1, 1024, newWindow());
}
