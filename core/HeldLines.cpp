#include "core/HeldLines.h"

#include <utility>

namespace {
bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

quint64 HeldLines::start(const QString &name, WindowView *window)
{
    OutputView *output = window->output();
    for (Conversation &conversation : m_conversations) {
        if (conversation.window && conversation.output == output) {
            conversation.name = name;
            return conversation.ticket = ++m_lastTicket;
        }
    }
    m_conversations.append({name, window->windowObject(), output, ++m_lastTicket, false, {}});
    return m_lastTicket;
}

void HeldLines::liveMessage(const QString &name)
{
    for (Conversation &conversation : m_conversations)
        if (SameName(conversation.name, name))
            conversation.holding = true;
}

HeldLines::Conversation *HeldLines::holding(OutputView *output)
{
    for (Conversation &conversation : m_conversations)
        if (conversation.window && conversation.output == output && conversation.holding)
            return &conversation;
    return nullptr;
}

std::optional<HeldLines::Conversation> HeldLines::release(const QString &name, quint64 ticket)
{
    for (qsizetype i = 0; i < m_conversations.size(); ++i) {
        const Conversation &conversation = m_conversations.at(i);
        if (SameName(conversation.name, name) && (ticket == 0 || conversation.ticket == ticket))
            return m_conversations.takeAt(i);
    }
    return std::nullopt;
}

QList<HeldLines::Conversation> HeldLines::releaseAll()
{
    return std::exchange(m_conversations, {});
}
