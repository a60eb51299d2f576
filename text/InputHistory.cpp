#include "text/InputHistory.h"

#include <algorithm>

InputHistory::InputHistory(int capacity) : m_capacity(std::max(capacity, 1)), m_position(0) {}

void InputHistory::setCapacity(int lines)
{
    m_capacity = std::max(lines, 1);
    if (m_lines.size() > m_capacity)
        m_lines.remove(0, m_lines.size() - m_capacity);
    m_position = int(m_lines.size());
}

void InputHistory::add(const QString &line)
{
    if (!line.isEmpty()) {
        m_lines.append(line);
        if (m_lines.size() > m_capacity)
            m_lines.removeFirst();
    }
    m_position = int(m_lines.size());
    m_typed.clear();
}

std::optional<QString> InputHistory::older(const QString &typed)
{
    if (m_position == 0)
        return std::nullopt;
    if (m_position == m_lines.size())
        m_typed = typed;
    return m_lines.at(--m_position);
}

std::optional<QString> InputHistory::newer()
{
    if (m_position >= m_lines.size())
        return std::nullopt;
    ++m_position;
    return m_position == m_lines.size() ? m_typed : m_lines.at(m_position);
}
