#pragma once

#include "core/Views.h"
#include "text/LineTheme.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

// The live lines of conversations whose history is on its way, so that the history shows
// first. A conversation is held from its history request on; its window's lines are kept only
// once a live message has come for it (the server's join replies before that show at once), and
// from then on every line of that window is kept, in order, until release().
class HeldLines
{
public:
    struct Line {
        ThemedLine line;
        int colour = 0;
        Activity activity = Activity::Event;
        QDateTime time;   // when it came (or the server said it was said)
    };
    struct Conversation {
        QString name;          // as the history was asked for it
        QPointer<QObject> window;       // null once the window is gone: its lines go with it
        OutputView *output = nullptr;   // the window's; compared only while the window lives
        quint64 ticket = 0;    // this request among others for the same window
        bool holding = false;  // a live message came: the window's lines are kept
        QList<Line> lines;
    };

    bool isEmpty() const { return m_conversations.isEmpty(); }
    // History is asked for `name` shown in `window`: returns the request's ticket. A request
    // for a window already held keeps what it holds.
    quint64 start(const QString &name, WindowView *window);
    // A live message for `name` came: its window's lines are held from now on.
    void liveMessage(const QString &name);
    // The held conversation whose open window shows `output`, or nullptr.
    Conversation *holding(OutputView *output);
    // Ends the hold of `name` (or, with a ticket, only of that request): what it kept, in order.
    std::optional<Conversation> release(const QString &name, quint64 ticket = 0);
    QList<Conversation> releaseAll();

private:
    QList<Conversation> m_conversations;
    quint64 m_lastTicket = 0;
};
