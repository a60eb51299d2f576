#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <utility>

class SocketRouter;

// A socket-owning component object. Its socket notifications reach its handlers only while it
// is registered with a SocketRouter, and always from the event loop (queued), never from inside
// a socket's own signal: a handler may therefore release the object, or ask the router to
// release it, at once.
class RoutedObject : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~RoutedObject() override;

    bool isRouted() const { return m_router != nullptr; }
    // No question is open, and events held while one was are still being raised.
    bool isReleasingHeldEvents() const;

protected:
    // Connects a signal of one of this object's sockets (or servers) to a handler that runs
    // later on the event loop, and only while this object is registered.
    template <typename Sender, typename Signal, typename Handler>
    void routeSocket(Sender *sender, Signal signal, Handler handler)
    {
        connect(sender, signal, this, [this, handler](auto &&...args) {
            if (isRouted())
                handler(args...);
        }, Qt::QueuedConnection);
    }

    // What an event is to a router that holds events back: text that may be dropped past its
    // bound (a line to show), or anything else (state changes, transfers), which is kept.
    enum class Held { Kept, Droppable };

    // Raises one of this object's events (emitter emits the signal). While the router holds
    // events back (a modal question is open), or still releases held ones, the event is queued
    // and raised in order later. Returns false when the object was released by a handler of
    // the event: the caller must then return at once without touching its members.
    // Raised at once, the emitter is called where it stands: only an event that waits is
    // wrapped (and allocated) for the queue.
    template <typename Emitter>
    bool raise(Emitter &&emitter, Held held = Held::Kept)
    {
        if (routerQueues()) {
            enqueue(std::function<void()>(std::forward<Emitter>(emitter)), held);
            return true;
        }
        QPointer<RoutedObject> alive(this);
        emitter();
        return !alive.isNull();
    }

private:
    friend class SocketRouter;
    bool routerQueues() const;
    void enqueue(std::function<void()> emitter, Held held);
    SocketRouter *m_router = nullptr;
};

// Delivers the socket notifications of the registered component objects, and holds their
// events back while the client asks the user a modal question.
class SocketRouter : public QObject
{
    Q_OBJECT
public:
    // The notification message that every registration names.
    static constexpr int SocketMessage = 1025;

    explicit SocketRouter(QObject *parent = nullptr);
    ~SocketRouter() override;

    // From now on (message 1025) the object's notifications reach it. Other messages are ignored.
    void Register(RoutedObject *object, int message);
    // Delivery stops at once; queued events of the object are dropped; it may be released.
    void Unregister(RoutedObject *object, int message);
    bool IsRegistered(const RoutedObject *object) const;
    QString Version() const;

    // Holding is counted: events wait until every HoldEvents() has been matched by ReleaseEvents().
    // Held events are bounded: while a question is open, past MaxHeldEvents droppable ones are
    // dropped (and counted); the rest are kept up to MaxHeldKeptEvents, past which they are
    // dropped too. Released events are
    // raised in slices of ReleaseSlice, one slice per pass of the event loop, so that the
    // windows keep painting; the first slice is raised at once.
    static constexpr int MaxHeldEvents = 5000;
    static constexpr int MaxHeldKeptEvents = 100000;
    static constexpr int ReleaseSlice = 2000;
    void HoldEvents();
    void ReleaseEvents();
    bool isHolding() const { return m_holdDepth > 0; }
    int heldCount() const { return int(m_held.size()); }

Q_SIGNALS:
    // Held events were dropped (their count), told once the rest has been raised.
    void heldEventsDropped(int count);

public:

private:
    friend class RoutedObject;
    struct HeldEvent {
        QPointer<RoutedObject> object;
        std::function<void()> emitter;
    };
    bool isQueueing() const { return isHolding() || !m_held.isEmpty(); }
    void enqueue(RoutedObject *object, std::function<void()> emitter, RoutedObject::Held held);
    void forget(RoutedObject *object);
    void releaseSlice();

    QSet<const RoutedObject *> m_registered;
    QList<HeldEvent> m_held;
    int m_holdDepth = 0;
    int m_dropped = 0;
    bool m_slicePosted = false;
};
