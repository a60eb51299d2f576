#pragma once

#include <QList>
#include <QString>

// The input history of one input line: up to Capacity lines, places 1..Capacity.
// Down shows Pop() (towards older lines), Up shows UnPop() (towards newer lines), Enter Push()es
// the line. The places are not a ring: when a line must go beyond the last place, the entries move
// down one place and the oldest is lost. An empty entry marks the newest end for UnPop().
class InputHistory
{
public:
    // Makes `dwSize` fresh empty places. The cursor stays, but never beyond the new capacity.
    void MallocStack(int dwSize);
    // Stores a line at the place above the cursor (or at the last place, shifting, when full).
    void Push(const QString &szItem);
    // The entry at the cursor (place 1 when the cursor is 0), then one step towards older lines.
    QString Pop();
    // One step towards newer lines, never onto an empty place unless nothing is stored, then that entry.
    QString UnPop();

    int capacity() const { return Capacity; }
    int cursor() const { return Cursor; }
    // The entry at place 1..capacity(); "" for a place outside.
    QString entry(int place) const;

private:
    void ShiftPush(const QString &text);

    QList<QString> Entries; // Entries[i] is place i + 1
    int Capacity = 0;
    int Cursor = 0;
};
