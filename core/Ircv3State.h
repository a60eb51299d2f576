#pragma once

#include "core/HeldLines.h"
#include "core/TypingNotices.h"
#include "protocol/IrcHistory.h"

#include <QDateTime>
#include <QHash>
#include <QQueue>
#include <QString>

// What one network's session keeps for the later IRCv3 features (see Ircv3Events): the lines
// each window has shown (so that history fetched on joining never shows one twice), the newest
// line's server time (where a bouncer's playback starts after a reconnect), the recent messages
// by msgid (what a reply answers), who is typing where, and the live lines held while a
// window's history is on its way.
struct Ircv3State {
    static constexpr int LinesKeptPerWindow = 1000;
    static constexpr int MessagesKept = 2000;
    // Past this many conversations (a flood of private senders) what every window showed is
    // forgotten at once: at worst a line of history shows a second time.
    static constexpr int ConversationsKept = 1000;

    QHash<QString, IrcHistoryDedup> shownLines;   // folded channel or nick
    QDateTime newestLine;
    QHash<QString, QString> messages;            // msgid -> "nick: text"
    QQueue<QString> messageOrder;                 // their msgids, oldest first
    TypingNotices typing;
    QHash<QString, bool> typingSent;              // folded target -> "active" went out since the last "done"
    HeldLines held;

    // True the first time the window of `conversation` meets this line.
    bool isNewLine(const QString &conversation, const QString &msgid, const QDateTime &time, const QString &sender,
                   const QString &text)
    {
        auto it = shownLines.find(conversation.toLower());
        if (it == shownLines.end()) {
            if (shownLines.size() >= ConversationsKept)
                shownLines.clear();
            it = shownLines.insert(conversation.toLower(), IrcHistoryDedup(LinesKeptPerWindow));
        }
        return it->isNew(msgid, time, sender, text);
    }
    void noteTime(const QDateTime &time)
    {
        if (time.isValid() && (!newestLine.isValid() || time > newestLine))
            newestLine = time;
    }
    void keepMessage(const QString &msgid, const QString &quote)
    {
        if (msgid.isEmpty() || messages.contains(msgid))
            return;
        messages.insert(msgid, quote);
        messageOrder.enqueue(msgid);
        while (messageOrder.size() > MessagesKept)
            messages.remove(messageOrder.dequeue());
    }
};
