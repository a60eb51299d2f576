#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The lines entered into one input line, newest last, as shells keep them: Up steps to the
// next older line, Down back to newer ones and, past the newest, to the line that was being
// typed when the browsing began. At most capacity() lines are kept; the oldest goes first.
class InputHistory
{
public:
    static constexpr int DefaultCapacity = 10;

    explicit InputHistory(int capacity = DefaultCapacity);

    int capacity() const { return m_capacity; }
    // At least one line; the oldest lines beyond the new capacity go.
    void setCapacity(int lines);

    // Stores an entered line (empty lines are not kept) and ends any browsing.
    void add(const QString &line);
    // The line Up shows: the next older one (nothing when there is none). `typed` is what the
    // input holds now; the first step keeps it for Down to bring back.
    std::optional<QString> older(const QString &typed);
    // The line Down shows: the next newer one, and past the newest the line typed before
    // browsing (nothing when not browsing).
    std::optional<QString> newer();

    // The stored lines, oldest first.
    const QStringList &lines() const { return m_lines; }

private:
    QStringList m_lines;
    int m_capacity;
    int m_position;   // index into m_lines while browsing; m_lines.size() when not
    QString m_typed;
};
