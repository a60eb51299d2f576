#include "core/WindowRegistry.h"

#include "core/Views.h"
#include "vbs/VbsEngine.h"

WindowRegistry::WindowRegistry(QObject *parent) : QObject(parent)
{
    changed();
}

void WindowRegistry::changed()
{
    static quint64 last = 0;   // GUI thread only, as every registry
    m_generation = ++last;
}

bool WindowRegistry::add(const QString &key, WindowView *window)
{
    if (!window || m_byKey.contains(folded(key)))
        return false;
    QObject *object = window->windowObject();
    m_entries.append({key, object, window});
    m_byKey.insert(folded(key), window);
    changed();
    if (object)
        connect(object, &QObject::destroyed, this, &WindowRegistry::forget, Qt::UniqueConnection);
    return true;
}

bool WindowRegistry::remove(const QString &key)
{
    WindowView *view = m_byKey.take(folded(key));
    if (!view)
        return false;
    m_entries.removeAt(indexOfView(view));
    changed();
    return true;
}

bool WindowRegistry::rename(const QString &oldKey, const QString &newKey)
{
    WindowView *view = find(oldKey);
    WindowView *holder = find(newKey);
    if (!view || (holder && holder != view))
        return false;
    m_byKey.remove(folded(oldKey));
    m_byKey.insert(folded(newKey), view);
    m_entries[indexOfView(view)].key = newKey;
    changed();
    return true;
}

WindowView *WindowRegistry::find(const QString &key) const
{
    return m_byKey.value(folded(key));
}

WindowView *WindowRegistry::at(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).view : nullptr;
}

int WindowRegistry::size() const
{
    return int(m_entries.size());
}

QStringList WindowRegistry::keys() const
{
    QStringList result;
    result.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        result.append(entry.key);
    return result;
}

QList<WindowView *> WindowRegistry::windows() const
{
    QList<WindowView *> result;
    result.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        result.append(entry.view);
    return result;
}

QObject *WindowRegistry::Item(const QVariant &keyOrOneBasedIndex) const
{
    constexpr int InvalidProcedureCall = 5;
    constexpr int SubscriptOutOfRange = 9;
    const QMetaType type = keyOrOneBasedIndex.metaType();
    const bool isNumber = type.id() != QMetaType::QString && type.id() != QMetaType::QByteArray
                          && keyOrOneBasedIndex.canConvert<int>();
    WindowView *view = isNumber ? at(keyOrOneBasedIndex.toInt() - 1) : find(keyOrOneBasedIndex.toString());
    if (!view && VbsEngine::inScript()) {
        if (isNumber)
            VbsEngine::raiseInScript(SubscriptOutOfRange);
        VbsEngine::raiseInScript(InvalidProcedureCall,
                                 QStringLiteral("No window %1 in the collection").arg(keyOrOneBasedIndex.toString()));
    }
    return view ? view->windowObject() : nullptr;
}

QVariantList WindowRegistry::windowObjects() const
{
    QVariantList objects;
    objects.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        objects.append(QVariant::fromValue(entry.view->windowObject()));
    return objects;
}

// A window destroyed while still registered: its entry goes with it.
void WindowRegistry::forget(QObject *object)
{
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        if (m_entries.at(i).object == object) {
            m_byKey.remove(folded(m_entries.at(i).key));
            m_entries.removeAt(i);
            changed();
        }
    }
}

qsizetype WindowRegistry::indexOfView(const WindowView *view) const
{
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        if (m_entries.at(i).view == view)
            return i;
    }
    return -1;
}
