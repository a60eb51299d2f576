#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QQueue>
#include <QString>

#include <utility>

// One message line of a history batch (draft/chathistory, or a bouncer's playback), with the
// tags that place it.
struct IrcHistoryLine {
    QString msgid;      // the "msgid" tag; empty without one
    QDateTime time;     // the "time" tag (UTC); invalid without one
    QString sender;     // the sender's nick (or the server's name)
    QString prefix;     // the whole prefix as sent
    QString command;    // "PRIVMSG" or "NOTICE"
    QString target;
    QString text;
    QString account;    // the "account" tag (account-tag); empty without one
};
Q_DECLARE_METATYPE(IrcHistoryLine)

// Which lines a window has shown already, so that history fetched on joining and the live lines
// around it never show one twice. A line is known by its msgid, or else by its time, sender and
// text; both keys of each line are kept, so that a copy with an msgid meets one without. Only
// the newest `capacity` lines are kept.
class IrcHistoryDedup
{
public:
    explicit IrcHistoryDedup(int capacity = 5000) : m_capacity(qMax(1, capacity)) {}

    // True the first time a line is seen (and then remembers it); false for a repeat.
    bool isNew(const IrcHistoryLine &line);
    bool isNew(const QString &msgid, const QDateTime &time, const QString &sender, const QString &text);
    void clear();

private:
    void forget(const QString &key);

    int m_capacity;
    QHash<QString, int> m_keys;   // key -> how many kept lines carry it
    QQueue<std::pair<QString, QString>> m_order;   // the keys of each kept line, oldest first
};
