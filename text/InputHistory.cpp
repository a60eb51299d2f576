#include "text/CStringStack.h"

#include <algorithm>

void CStringStack::MallocStack(int dwSize)
{
    Capacity = std::max(dwSize, 0);
    Entries = QList<QString>(Capacity);
    Cursor = std::min(Cursor, Capacity);
}

void CStringStack::Push(const QString &szItem)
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

void CStringStack::ShiftPush(const QString &text)
{
    Entries.removeFirst();
    Entries.append(text);
}

QString CStringStack::Pop()
{
    const QString result = entry(std::max(Cursor, 1));
    if (Cursor > 1)
        --Cursor;
    return result;
}

QString CStringStack::UnPop()
{
    if (Cursor < Capacity) {
        ++Cursor;
        if (entry(Cursor).isEmpty() && Cursor >= 2)
            --Cursor;
    }
    return entry(Cursor);
}

QString CStringStack::entry(int place) const
{
    return place >= 1 && place <= Capacity ? Entries.at(place - 1) : QString();
}
