#pragma once

#include <QList>
#include <QObject>

// The order of the open windows, as the window list, the tabs and Alt+1..0 show them: grouped
// by network in the order the networks came, each group with its server window first, then its
// channels, then its private and DCC windows, each kind in the order it was opened. Only the
// user changes it (moving a window within its group); nothing that arrives does.
class WindowOrder
{
public:
    enum class Kind { Server, Channel, Private, Dcc };
    struct Entry {
        const QObject *window = nullptr;
        const QObject *group = nullptr;   // the network
        Kind kind = Kind::Server;
    };

    // Places the window at the end of its kind in its group (a new group goes last); a
    // window already placed stays where it is. Returns its position.
    int add(const QObject *window, const QObject *group, Kind kind);
    void remove(const QObject *window);
    // Moves the window `step` places within its group; false when it cannot go there.
    bool move(const QObject *window, int step);
    int indexOf(const QObject *window) const;
    const QList<Entry> &entries() const { return m_entries; }
    int size() const { return int(m_entries.size()); }

private:
    int groupRank(const QObject *group) const;

    QList<const QObject *> m_groups;   // in the order they came
    QList<Entry> m_entries;
};
