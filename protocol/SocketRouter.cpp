#include "protocol/SocketRouter.h"

#include "text/AppVersion.h"

#include <utility>

RoutedObject::~RoutedObject()
{
    if (m_router)
        m_router->forget(this);
}

bool RoutedObject::isReleasingHeldEvents() const
{
    return m_router && !m_router->isHolding() && !m_router->m_held.isEmpty();
}

bool RoutedObject::routerQueues() const
{
    return m_router && m_router->isQueueing();
}

void RoutedObject::enqueue(std::function<void()> emitter, Held held)
{
    m_router->enqueue(this, std::move(emitter), held);
}

SocketRouter::SocketRouter(QObject *parent) : QObject(parent) {}

SocketRouter::~SocketRouter()
{
    for (const RoutedObject *object : std::as_const(m_registered))
        const_cast<RoutedObject *>(object)->m_router = nullptr;
}

void SocketRouter::Register(RoutedObject *object, int message)
{
    if (!object || message != SocketMessage)
        return;
    m_registered.insert(object);
    object->m_router = this;
}

void SocketRouter::Unregister(RoutedObject *object, int message)
{
    if (!object || message != SocketMessage || object->m_router != this)
        return;
    forget(object);
    object->m_router = nullptr;
}

bool SocketRouter::IsRegistered(const RoutedObject *object) const
{
    return m_registered.contains(object);
}

QString SocketRouter::Version() const
{
    return AppVersion::ComponentLine(QStringLiteral("SocketRouter"));
}

void SocketRouter::HoldEvents()
{
    ++m_holdDepth;
}

void SocketRouter::ReleaseEvents()
{
    if (m_holdDepth == 0 || --m_holdDepth > 0)
        return;
    releaseSlice();
}

void SocketRouter::releaseSlice()
{
    m_slicePosted = false;
    // A released event may open another question (and hold again): stop there, keep the rest.
    for (int raised = 0; raised < ReleaseSlice && !m_held.isEmpty() && !isHolding(); ++raised) {
        HeldEvent event = m_held.takeFirst();
        if (event.object && m_registered.contains(event.object.data()))
            event.emitter();
    }
    if (isHolding())
        return;
    if (!m_held.isEmpty()) {
        if (!m_slicePosted) {
            m_slicePosted = true;
            QMetaObject::invokeMethod(this, &SocketRouter::releaseSlice, Qt::QueuedConnection);
        }
        return;
    }
    if (m_dropped > 0)
        Q_EMIT heldEventsDropped(std::exchange(m_dropped, 0));
}

void SocketRouter::enqueue(RoutedObject *object, std::function<void()> emitter, RoutedObject::Held held)
{
    // The text bound applies while a question is open; what arrives while held events are still
    // being released only queues behind them.
    const qsizetype size = m_held.size();
    const bool textBound = isHolding() && size >= MaxHeldEvents && held == RoutedObject::Held::Droppable;
    if (size >= MaxHeldKeptEvents || textBound) {
        ++m_dropped;
        return;
    }
    m_held.append({QPointer<RoutedObject>(object), std::move(emitter)});
}

void SocketRouter::forget(RoutedObject *object)
{
    m_registered.remove(object);
    m_held.removeIf([object](const HeldEvent &event) { return event.object == object; });
}
