/*
 * Turns an engine's signals into plain strings, so that a test can compare a protocol exchange as
 * text. The constructor connects the signals once, and each emission appends its name and values,
 * joined with '|', to one list. Tests read that list in two ways: contains() looks at the whole
 * history, while waitFor() moves a cursor forward and so uses up what it passes. Signals emitted
 * before the log is constructed are not recovered, so it has to exist before the engine starts
 * working.
 */
#pragma once

// Records every event of an IrcEngine as one text ("onChanMsg|nick|#chan|text"), in order; an
// event struct as its own fields.

#include "protocol/IrcEngine.h"

#include <QStringList>
#include <QTest>

// Derives from QObject only to be the context of its connections: they end when the log is
// destroyed. It declares no signals or slots, so it needs no Q_OBJECT.
class IrcEventLog : public QObject
{
public:
    explicit IrcEventLog(IrcEngine *engine) : m_engine(engine)
    {
        record(&IrcEngine::onConnect, "onConnect");
        record(&IrcEngine::onDisconnect, "onDisconnect");
        record(&IrcEngine::onEndMOTD, "onEndMOTD");
        record(&IrcEngine::onServerMessage, "onServerMessage");
        record(&IrcEngine::onError, "onError");
        recordEvent(&IrcEngine::onPrivMsg, "onPrivMsg",
                    [](const IrcMessageEvent &e) { return QStringList{e.sender.nick, e.text}; });
        recordEvent(&IrcEngine::onNotice, "onNotice",
                    [](const IrcMessageEvent &e) { return QStringList{e.sender.nick, e.text}; });
        recordEvent(&IrcEngine::onNickInvite, "onNickInvite",
                    [](const IrcInviteEvent &e) { return QStringList{e.sender.nick, e.target}; });
        // The text comes first here, before target and sender, so a prefix naming the sender does
        // not match: "onTopicChanged|new topic|#chan|nick".
        recordEvent(&IrcEngine::onTopicChanged, "onTopicChanged",
                    [](const IrcTopicEvent &e) { return QStringList{e.text, e.target, e.sender.nick}; });
        recordEvent(&IrcEngine::onChanMsg, "onChanMsg",
                    [](const IrcMessageEvent &e) { return QStringList{e.sender.nick, e.target, e.text}; });
        record(&IrcEngine::onNotifyNicks, "onNotifyNicks");
        record(&IrcEngine::onBeginNickList, "onBeginNickList");
        recordEvent(&IrcEngine::onNickJoin, "onNickJoin",
                    [](const IrcJoinEvent &e) { return QStringList{e.sender.nick, e.target}; });
        recordEvent(&IrcEngine::onNickPart, "onNickPart",
                    [](const IrcPartEvent &e) { return QStringList{e.sender.nick, e.target, e.text}; });
        recordEvent(&IrcEngine::onNickQuit, "onNickQuit",
                    [](const IrcQuitEvent &e) { return QStringList{e.sender.nick, e.text}; });
        // The kicked nick leads and the sender comes third: "onNickKick|bob|#chan|op|reason".
        recordEvent(&IrcEngine::onNickKick, "onNickKick",
                    [](const IrcKickEvent &e) { return QStringList{e.kicked, e.target, e.sender.nick, e.text}; });
        recordEvent(&IrcEngine::onNickChanged, "onNickChanged",
                    [](const IrcNickEvent &e) { return QStringList{e.sender.nick, e.newNick}; });
        recordEvent(&IrcEngine::onChanMode, "onChanMode",
                    [](const IrcModeEvent &e) { return QStringList{e.sender.nick, e.target, e.modes, e.params}; });
        recordEvent(&IrcEngine::onCTCP, "onCTCP",
                    [](const IrcCtcpEvent &e) { return QStringList{e.sender.nick, e.command, e.extras}; });
        record(&IrcEngine::onConnectFailed, "onConnectFailed");
        record(&IrcEngine::onNumericReply, "onNumericReply");
        record(&IrcEngine::onUntrustedCertificate, "onUntrustedCertificate");
        recordEvent(&IrcEngine::onNickAway, "onNickAway",
                    [](const IrcAwayEvent &e) { return QStringList{e.sender.nick, text(e.away)}; });
        recordEvent(&IrcEngine::onHostChanged, "onHostChanged",
                    [](const IrcHostEvent &e) { return QStringList{e.sender.nick, e.newUser, e.newHost}; });
        recordEvent(&IrcEngine::onEchoMessage, "onEchoMessage",
                    [](const IrcMessageEvent &e) { return QStringList{e.target, e.text}; });
        record(&IrcEngine::onMonitorOnline, "onMonitorOnline");
        record(&IrcEngine::onMonitorOffline, "onMonitorOffline");
        record(&IrcEngine::onMonitorListFull, "onMonitorListFull");
        record(&IrcEngine::onNetsplit, "onNetsplit");
        record(&IrcEngine::onNetjoin, "onNetjoin");
        record(&IrcEngine::onHistoryBatch, "onHistoryBatch");
        record(&IrcEngine::onLabeledReplyDone, "onLabeledReplyDone");
        recordEvent(&IrcEngine::onOtherInvited, "onOtherInvited",
                    [](const IrcInviteEvent &e) { return QStringList{e.sender.nick, e.invited, e.target}; });
        recordEvent(&IrcEngine::onRealNameChanged, "onRealNameChanged",
                    [](const IrcRealNameEvent &e) { return QStringList{e.sender.nick, e.text}; });
        recordEvent(&IrcEngine::onTyping, "onTyping",
                    [](const IrcTypingEvent &e) { return QStringList{e.sender.nick, e.target, e.state}; });
        recordEvent(&IrcEngine::onSelfMessage, "onSelfMessage",
                    [](const IrcMessageEvent &e) { return QStringList{e.target, e.text}; });
        record(&IrcEngine::onWhoxReply, "onWhoxReply");
        record(&IrcEngine::onWhoxEnd, "onWhoxEnd");
    }

    // Append only. Clearing it would not reset m_cursor: with ten events already passed, waitFor()
    // would skip the next ten recorded.
    QStringList events;

    // Waits for an event beginning with prefix, recorded after the last one found; returns it
    // (empty on timeout).
    QString waitFor(const QString &prefix, int timeoutMs = 5000)
    {
        QString found;
        // qWaitFor runs the event loop between calls of this lambda, and that is when new events
        // arrive. The cursor is a member, so each call goes on where the last one stopped.
        const bool ok = QTest::qWaitFor([&] {
            for (; m_cursor < events.size(); ++m_cursor) {
                if (events.at(m_cursor).startsWith(prefix)) {
                    // Steps past the match, so that the same prefix finds a later event next time.
                    // With A, B, A recorded, two waits for A return the first and the third; B is
                    // then behind the cursor and a wait for it times out.
                    found = events.at(m_cursor++);
                    return true;
                }
            }
            return false;
        }, timeoutMs);
        // A timed-out wait has still moved the cursor to the end, so a later wait cannot find the
        // events it passed. Use contains() for those.
        return ok ? found : QString();
    }

    // Neither waits nor touches the cursor: false means only that no such event has come so far.
    bool contains(const QString &prefix) const
    {
        return std::any_of(events.cbegin(), events.cend(), [&](const QString &e) { return e.startsWith(prefix); });
    }

private:
    static QString text(const QString &value) { return value; }
    static QString text(qint32 value) { return QString::number(value); }
    // Uses the separator of the fields themselves, so the list {"a", "b"} reads the same as two
    // arguments a and b.
    static QString text(const QStringList &values) { return values.join(QLatin1Char('|')); }
    // Without this overload a bool would be promoted to qint32 and recorded as "1" or "0".
    static QString text(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
    // "msgid@time sender: text" per line
    static QString text(const QList<IrcHistoryLine> &lines)
    {
        QStringList parts;
        // One arg() call takes all four strings, so a "%2" inside a message stays as it is;
        // chained calls would replace it.
        for (const IrcHistoryLine &line : lines)
            parts.append(QStringLiteral("%1@%2 %3: %4").arg(line.msgid, line.time.toString(Qt::ISODateWithMs),
                                                           line.sender, line.text));
        return parts.join(QLatin1Char('|'));
    }

    // Args are deduced from the signal, and each type needs a text() overload, or the connection
    // does not compile.
    template <typename... Args>
    void record(void (IrcEngine::*signal)(Args...), const char *name)
    {
        // Only the pointer to the name is captured, so callers must pass a string that outlives
        // the connection, as the literals above do.
        connect(m_engine, signal, this, [this, name](Args... args) {
            QStringList parts{QString::fromLatin1(name)};
            (parts.append(text(args)), ...);
            events.append(parts.join(QLatin1Char('|')));
        });
    }

    // An event struct, recorded as the fields that tell it apart.
    template <typename Event, typename Fields>
    void recordEvent(void (IrcEngine::*signal)(const Event &), const char *name, Fields fields)
    {
        // The event is read during the emission and only the resulting strings are kept, so no
        // reference to it outlives the call.
        connect(m_engine, signal, this, [this, name, fields](const Event &event) {
            events.append((QStringList{QString::fromLatin1(name)} + fields(event)).join(QLatin1Char('|')));
        });
    }

    IrcEngine *m_engine;
    // Index of the first event no waitFor() has passed yet; equal to events.size() when all are
    // used up.
    qsizetype m_cursor = 0;
};
