#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>

class WindowView;

// Open windows of one kind (ChanWins, MessWins, DccWins): keyed, in the order they were added,
// keys compared without regard to letter case, at most one window per key. Windows remove
// their own entry when they close; an entry whose window object was destroyed without doing so
// is dropped, never left dangling. A key is found in constant time (a hash of the folded key),
// so that thousands of windows cost each lookup nothing more.
class WindowRegistry : public QObject
{
    Q_OBJECT
    // For Each in a script walks the windows in registry order, as they are when the loop starts.
    Q_CLASSINFO("ScriptEnumerator", "windowObjects")
public:
    explicit WindowRegistry(QObject *parent = nullptr);

    // False (and nothing added) when the key is present or the window is null.
    bool add(const QString &key, WindowView *window);
    bool remove(const QString &key);
    // The window of `oldKey` goes by `newKey`, in its place; false (nothing changed) when
    // `oldKey` is missing or another window has `newKey`.
    bool rename(const QString &oldKey, const QString &newKey);
    WindowView *find(const QString &key) const;   // nullptr when missing
    WindowView *at(int index) const;               // 0-based; nullptr when out of range
    int size() const;
    bool isEmpty() const { return size() == 0; }
    QStringList keys() const;
    // Every window, in registry order: one pass over them costs no lookups.
    QList<WindowView *> windows() const;

    // Changes whenever a window is added, removed or renamed; no two registries ever share one,
    // so that a lookup remembered with it is known to hold while it stays.
    quint64 generation() const { return m_generation; }

    template <class T>
    T *findAs(const QString &key) const
    {
        return dynamic_cast<T *>(find(key));
    }

    // For scripts: the number of windows, and a window object by key or by 1-based position.
    // As in a collection, called from a script a missing key is error 5 and a position out of
    // range error 9; from C++ both give null.
    Q_INVOKABLE int Count() const { return size(); }
    Q_INVOKABLE QObject *Item(const QVariant &keyOrOneBasedIndex) const;
    // The window objects in registry order.
    Q_INVOKABLE QVariantList windowObjects() const;

private:
    struct Entry {
        QString key;
        QObject *object = nullptr;   // the window as QObject: its destruction drops the entry
        WindowView *view = nullptr;
    };
    static QString folded(const QString &key) { return key.toCaseFolded(); }
    void forget(QObject *object);
    void changed();
    qsizetype indexOfView(const WindowView *view) const;

    QList<Entry> m_entries;               // registry order
    QHash<QString, WindowView *> m_byKey;  // folded key -> window
    quint64 m_generation = 0;
};
