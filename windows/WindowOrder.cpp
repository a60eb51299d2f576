#include "windows/WindowOrder.h"

#include <algorithm>

int WindowOrder::groupRank(const QObject *group) const
{
    return int(m_groups.indexOf(group));
}

int WindowOrder::add(const QObject *window, const QObject *group, Kind kind)
{
    if (const int known = indexOf(window); known >= 0)
        return known;
    if (!m_groups.contains(group))
        m_groups.append(group);
    const int rank = groupRank(group);
    // After every window of an earlier group, and of this group's earlier or equal kinds.
    int position = 0;
    while (position < m_entries.size()) {
        const Entry &entry = m_entries.at(position);
        const int entryRank = groupRank(entry.group);
        if (entryRank > rank || (entryRank == rank && entry.kind > kind))
            break;
        ++position;
    }
    m_entries.insert(position, {window, group, kind});
    return position;
}

void WindowOrder::remove(const QObject *window)
{
    const int index = indexOf(window);
    if (index < 0)
        return;
    const QObject *group = m_entries.at(index).group;
    m_entries.removeAt(index);
    const bool groupLeft = std::any_of(m_entries.cbegin(), m_entries.cend(),
                                       [group](const Entry &entry) { return entry.group == group; });
    if (!groupLeft)
        m_groups.removeOne(group);
}

bool WindowOrder::move(const QObject *window, int step)
{
    const int from = indexOf(window);
    const int to = from + step;
    if (from < 0 || step == 0 || to < 0 || to >= m_entries.size())
        return false;
    const Entry moving = m_entries.at(from);
    // Within its group, and never before the group's server window.
    const Entry &target = m_entries.at(to);
    if (target.group != moving.group || target.kind == Kind::Server || moving.kind == Kind::Server)
        return false;
    m_entries.move(from, to);
    return true;
}

int WindowOrder::indexOf(const QObject *window) const
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries.at(i).window == window)
            return i;
    return -1;
}
