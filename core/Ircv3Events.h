#pragma once

#include "core/HeldLines.h"
#include "core/MemberTooltips.h"
#include "protocol/IrcEvents.h"
#include "protocol/IrcHistory.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class ChannelView;
class ClientManager;
class IrcEngine;
class NetworkSession;
class OutputView;
class WindowView;

// What the later IRCv3 capabilities add to the windows, for every session of the client:
// - history: joining a channel or opening a private window fetches its last lines (the
//   HistoryLines setting; 0: none) where the server offers draft/chathistory; a bouncer with
//   znc.in/playback replays what came after the newest line seen. History lines show with their
//   server time, and no line shows twice in a window (its msgid, else time, sender and text).
//   A live message that comes while the history is on its way waits, with every line of its
//   window after it, until the history is shown (its batch, the server's FAIL, a disconnect,
//   or HistoryWaitMs);
// - SETNAME (shown in the console and in the channels the user shares), invite-notify (in the
//   channel), the sender's account (account-tag, WHOX) in the nick list's tooltip, WHOX filling
//   the away state on joining, replies (+draft/reply) preceded by what they answer, our own
//   messages from other clients (znc.in/self-message) in their windows, typing notifications
//   both ways (the TypingNotices setting), and /whois and /list sent labelled.
// The client object calls the hooks below with the event's session current.
class Ircv3Events : public QObject
{
    Q_OBJECT
public:
    static constexpr int HistoryWaitMs = 3000;

    explicit Ircv3Events(ClientManager &client);

    // A new IRC engine of `session`: its events are watched (before it connects).
    void attach(NetworkSession *session, IrcEngine *irc);
    // Before the current session's engine connects: history fetching and its network's proxy.
    void configure();

    // A live message or notice of the current session by `sender` for the window of
    // `conversation`, before it is shown: false when that window showed it already (history
    // came first). It also notes the line for replies, ends its sender's typing, and shows
    // what a reply answers.
    bool takeLiveLine(const QString &conversation, const QString &sender, const IrcMessageEvent &message);
    // The same for a channel line whose window the caller looked up (channelWindow; null: none).
    bool takeChannelLine(const QString &channel, const QString &sender, const IrcMessageEvent &message,
                         ChannelView *window);
    // Every line for a window of the current session, before it is shown: true when it waits
    // for the window's history (it shows after it, at `time` or when it came).
    bool holdLine(OutputView *output, const ThemedLine &line, int colour, Activity activity, const QDateTime &time);
    // The current session disconnected: no history comes now, and what waited for it shows.
    void releaseHeldLines();

    // The user's input line in the window of `target` changed (typed, not set): typing
    // notifications go out as the IRCv3 rules ask. A line was sent to `target`: that ends it.
    void inputChanged(NetworkSession *session, const QString &target, const QString &text);
    void lineSent(const QString &target);

    // "/setname real name": false when the server lacks the capability (a console line says so).
    bool setRealName(const QString &realName);
    // A request sent labelled when the server supports it (its replies then never mix with
    // another's).
    void sendLabeled(const QString &line);

    // The text of the tooltip of a nick list row: the member's account and real name as known.
    static QString memberTooltip(const QString &nick, const QString &account, const QString &realName);
    // What a nick list row of the current session shows about its member, asked when shown.
    MemberTooltips::Source memberTooltipSource() const;

Q_SIGNALS:
    // Who types in `conversation` of `session` changed; the text is the session's
    // ircv3.typing.text(conversation).
    void typingChanged(NetworkSession *session, QString conversation);

private:
    void watchTyping(NetworkSession *session);
    void stopTyping();
    // History (HistoryOnJoin.cpp).
    void fetchHistory(const QString &conversation);
    void showHistory(const QString &target, const QList<IrcHistoryLine> &lines);
    void askForPlayback();
    int historyLines() const;
    void showHeldLines(const HeldLines::Conversation &conversation);
    // The other events.
    void showRealName(const IrcRealNameEvent &change);
    void showInvite(const IrcInviteEvent &invite);
    void showSelfMessage(const IrcMessageEvent &message);
    void showWhoxAway(const QString &channel, const QString &nick, bool away);
    // `window`: the conversation's window (null: none).
    bool takeLine(const QString &conversation, const QString &sender, const IrcMessageEvent &message,
                  WindowView *window);
    void ownJoin(const IrcJoinEvent &join);
    void showTyping(const IrcTypingEvent &typing);
    QString conversationOf(const QString &target, const QString &sender) const;
    WindowView *windowOf(const QString &conversation) const;
    QString replyContext(const QString &msgid) const;
    bool typingEnabled() const;

    ClientManager &m_client;
    QSet<NetworkSession *> m_typingWatched;
};
