#pragma once

#include "protocol/DccEngine.h"
#include "protocol/SocketRouter.h"

#include <QObject>
#include <QStringList>
#include <QVariant>

#include <optional>

// A DCC query as the client sees it in a CTCP "DCC" query.
struct DccOffer
{
    QString type;     // "CHAT", "SEND", "RESUME" or "ACCEPT"
    QString name;     // SEND, RESUME, ACCEPT: the file name, quotes removed
    QString address;  // CHAT, SEND: dotted
    int port = 0;
    qint64 size = 0;  // SEND: the size; RESUME, ACCEPT: the position
    QString token;    // passive offers and their answers
};

// Takes apart "PRIVMSG nick :\x01DCC ...\x01\r\n" as the client's CTCP handler does.
std::optional<DccOffer> parseDccOffer(const QString &line);

// Plays the client around one DccEngine: registers its connections with a router, gives each
// connection a window object, records the events, and accepts the offers the other side sends.
class DccTestSide : public QObject
{
    Q_OBJECT
public:
    explicit DccTestSide(const QString &nick, const QString &saveDir = QString());

    // Lines from this engine go to the other side, which answers them as the client does:
    // offers are accepted when autoAccept is set; resumes, acceptances and answers to passive
    // offers are always taken.
    static void link(DccTestSide &from, DccTestSide &to);
    QObject *newWindow();
    quint32 handleOf(QObject *window) const { return window->property("hWnd").toUInt(); }

    QString nick;
    QString saveDir;
    bool autoAccept = true;
    // Offered files that have this many bytes on disk already (as resumePath) are resumed.
    QString resumePath;
    qint64 resumeFrom = -1;
    DccEngine engine;
    SocketRouter router;

    QStringList offersSent;
    QStringList events;          // "start SEND <path>", "done <path>", "failed <reason>", "closed", "line <text>"
    QStringList lines;           // onWindowOutput texts
    QStringList failures;
    QStringList notes;           // onDCCNote lines
    QList<QObject *> windows;    // windows of the connections this side accepted or started
    qint64 progressTotal = 0;
    int progressReports = 0;
    int done = 0;
    int chatClosed = 0;
    int live = 0;                // connections announced and not yet removed
    QString lastDonePath;
    std::function<void()> onFirstProgress;

private:
    void acceptOffer(const QString &fromNick, const QString &line);
    quint32 m_nextHandle;
};
