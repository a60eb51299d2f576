#include "text/InputHistory.h"

#include <algorithm>

void InputHistory::MallocStack(int dwSize)
{
    Capacity = std::max(dwSize, 0);
    Entries = QList<QString>(Capacity);
    Cursor = std::min(Cursor, Capacity);
}

void InputHistory::Push(const QString &szItem)
{
    if (Capacity == 0)
        return;
    ++Cursor;
    if (Cursor > Capacity) {
        ShiftPush(szItem);
        --Cursor;
    } else {
        Entries[Cursor - 1] = szItem;
    }
}

void InputHistory::ShiftPush(const QString &text)
{
    Entries.removeFirst();
    Entries.append(text);
}

QString InputHistory::Pop()
{
    const QString result = entry(std::max(Cursor, 1));
    if (Cursor > 1)
        --Cursor;
    return result;
}

QString InputHistory::UnPop()
{
    if (Cursor < Capacity) {
        ++Cursor;
        if (entry(Cursor).isEmpty() && Cursor >= 2)
            --Cursor;
    }
    return entry(Cursor);
}

QString InputHistory::entry(int place) const
{
    return place >= 1 && place <= Capacity ? Entries.at(place - 1) : QString();
}
