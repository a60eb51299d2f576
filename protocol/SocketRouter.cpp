#include "protocol/SocketRouter.h"

#include "text/AppVersion.h"

RoutedObject::~RoutedObject()
{
    if (m_router)
        m_router->forget(this);
}

bool RoutedObject::raise(std::function<void()> emitter)
{
    if (m_router && m_router->isHolding()) {
        m_router->enqueue(this, std::move(emitter));
        return true;
    }
    QPointer<RoutedObject> alive(this);
    emitter();
    return !alive.isNull();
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
    // A released event may open another question (and hold again): stop there, keep the rest.
    while (!m_held.isEmpty() && !isHolding()) {
        HeldEvent event = m_held.takeFirst();
        if (event.object && m_registered.contains(event.object.data()))
            event.emitter();
    }
}

void SocketRouter::enqueue(RoutedObject *object, std::function<void()> emitter)
{
    m_held.append({QPointer<RoutedObject>(object), std::move(emitter)});
}

void SocketRouter::forget(RoutedObject *object)
{
    m_registered.remove(object);
    m_held.removeIf([object](const HeldEvent &event) { return event.object == object; });
}
