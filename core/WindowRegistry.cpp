#include "core/WindowRegistry.h"

#include "core/Views.h"

WindowRegistry::WindowRegistry(QObject *parent) : QObject(parent) {}

bool WindowRegistry::add(const QString &key, WindowView *window)
{
    if (!window || indexOf(key) >= 0)
        return false;
    m_entries.append({key, QPointer<QObject>(window->windowObject()), window});
    return true;
}

bool WindowRegistry::remove(const QString &key)
{
    const int index = indexOf(key);
    if (index < 0)
        return false;
    m_entries.removeAt(index);
    return true;
}

WindowView *WindowRegistry::find(const QString &key) const
{
    const int index = indexOf(key);
    return index < 0 ? nullptr : m_entries.at(index).view;
}

WindowView *WindowRegistry::at(int index) const
{
    dropDestroyed();
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).view : nullptr;
}

int WindowRegistry::size() const
{
    dropDestroyed();
    return int(m_entries.size());
}

QStringList WindowRegistry::keys() const
{
    dropDestroyed();
    QStringList result;
    for (const Entry &entry : std::as_const(m_entries))
        result.append(entry.key);
    return result;
}

QObject *WindowRegistry::Item(const QVariant &keyOrOneBasedIndex) const
{
    WindowView *view = nullptr;
    const QMetaType type = keyOrOneBasedIndex.metaType();
    const bool isNumber = type.id() != QMetaType::QString && type.id() != QMetaType::QByteArray
                          && keyOrOneBasedIndex.canConvert<int>();
    if (isNumber)
        view = at(keyOrOneBasedIndex.toInt() - 1);
    else
        view = find(keyOrOneBasedIndex.toString());
    return view ? view->windowObject() : nullptr;
}

void WindowRegistry::dropDestroyed() const
{
    m_entries.removeIf([](const Entry &entry) { return entry.object.isNull(); });
}

int WindowRegistry::indexOf(const QString &key) const
{
    dropDestroyed();
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).key.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}
