#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

// Who is typing in which conversation of one network, as the others' typing notifications
// (+typing) tell: "active" holds for ActiveMs, "paused" for PausedMs, unless renewed; "done" or a
// message from that nick ends it. A conversation is a channel or, in private, the other's nick.
class TypingNotices : public QObject
{
    Q_OBJECT
public:
    static constexpr int ActiveMs = 6000;
    static constexpr int PausedMs = 30000;
    // A flood of notifications keeps at most this many nicks per conversation and conversations.
    static constexpr int MaxTypists = 20;
    static constexpr int MaxConversations = 200;

    explicit TypingNotices(QObject *parent = nullptr);

    // state: "active", "paused" or "done" (anything else changes nothing).
    void received(const QString &nick, const QString &conversation, const QString &state);
    void spoke(const QString &nick, const QString &conversation);
    void renamed(const QString &oldNick, const QString &newNick);
    void clear();

    // What the status bar shows for the conversation: "alice is typing…", "alice and bob are
    // typing…", "4 people are typing…", "alice has paused typing"; "" when nobody types.
    QString text(const QString &conversation) const;

Q_SIGNALS:
    void changed(QString conversation);

private:
    struct Typist {
        QString nick;
        bool paused = false;
        QDeadlineTimer until;
    };
    bool remove(const QString &nick, const QString &key);
    void expire();

    QHash<QString, QList<Typist>> m_typing;   // folded conversation -> who types there
    QTimer m_expiry;
};
