#pragma once

#include "protocol/IrcMessage.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The batches (IRCv3 "batch") open on a connection. Batches of the kinds the session folds
// (netsplit, netjoin, chathistory, labeled-response) keep their lines until they close; lines of
// other batches are handled as they come. A batch never closed by the server is closed at
// MaxLines lines or after maxAgeMs (MaxAgeMs unless set), whichever comes first, and at most
// MaxOpen are open at once (a further one closes the oldest).
class IrcBatchTracker
{
public:
    static constexpr int MaxLines = 1000;
    static constexpr int MaxAgeMs = 30000;
    static constexpr int MaxOpen = 20;

    struct Batch {
        QString reference;
        QString type;            // lower case: "netsplit", "chathistory", ...
        QStringList parameters;  // after the type
        QString label;           // the "label" tag of its BATCH line (labeled-response)
        QList<IrcMessage> lines;
        QElapsedTimer age;
    };

    static bool isFolded(const QString &type);

    void setMaxAgeMs(int ms) { m_maxAgeMs = qMax(1, ms); }

    // "BATCH +ref type params" / "BATCH -ref": batches closed by it (the one ended, or the
    // oldest pushed out by a new one) are appended to `closed`.
    void handleBatchLine(const IrcMessage &message, QList<Batch> &closed);
    // True when the line belongs to a folding batch and is kept there; a batch that reaches
    // MaxLines with it is closed into `closed`.
    bool collect(const IrcMessage &message, QList<Batch> &closed);
    // Batches older than maxAgeMs.
    QList<Batch> takeExpired();
    // Milliseconds until the oldest open folding batch expires; -1 when none is open.
    int msUntilExpiry() const;
    bool isOpen(const QString &reference) const { return indexOf(reference) >= 0; }
    void clear() { m_open.clear(); }   // the time-out stays

private:
    qsizetype indexOf(const QString &reference) const;

    QList<Batch> m_open;   // oldest first; few, so scanned
    int m_maxAgeMs = MaxAgeMs;
};
