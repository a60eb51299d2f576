#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

class WindowView;

// Open windows of one kind (ChanWins, MessWins, DccWins): keyed, in the order they were added,
// keys compared without regard to letter case, at most one window per key. Windows remove
// their own entry when they close; an entry whose window object was destroyed without doing so
// is dropped, never left dangling.
class WindowRegistry : public QObject
{
    Q_OBJECT
public:
    explicit WindowRegistry(QObject *parent = nullptr);

    // False (and nothing added) when the key is present or the window is null.
    bool add(const QString &key, WindowView *window);
    bool remove(const QString &key);
    WindowView *find(const QString &key) const;   // nullptr when missing
    WindowView *at(int index) const;               // 0-based; nullptr when out of range
    int size() const;
    bool isEmpty() const { return size() == 0; }
    QStringList keys() const;

    template <class T>
    T *findAs(const QString &key) const
    {
        return dynamic_cast<T *>(find(key));
    }

    // For scripts: the number of windows, and a window object by key or by 1-based position.
    Q_INVOKABLE int Count() const { return size(); }
    Q_INVOKABLE QObject *Item(const QVariant &keyOrOneBasedIndex) const;

private:
    struct Entry {
        QString key;
        QPointer<QObject> object;   // the window as QObject: tells whether the view still exists
        WindowView *view = nullptr;
    };
    void dropDestroyed() const;
    int indexOf(const QString &key) const;

    mutable QList<Entry> m_entries;
};
