#include "core/TypingNotices.h"

#include <QStringList>

TypingNotices::TypingNotices(QObject *parent) : QObject(parent)
{
    m_expiry.setInterval(1000);
    connect(&m_expiry, &QTimer::timeout, this, &TypingNotices::expire);
}

void TypingNotices::received(const QString &nick, const QString &conversation, const QString &state)
{
    const QString key = conversation.toLower();
    if (state == QLatin1String("done")) {
        if (remove(nick, key))
            Q_EMIT changed(conversation);
        return;
    }
    const bool paused = state == QLatin1String("paused");
    if (!paused && state != QLatin1String("active"))
        return;
    if (!m_typing.contains(key) && m_typing.size() >= MaxConversations)
        return;
    QList<Typist> &typists = m_typing[key];
    typists.removeIf([&](const Typist &typist) { return typist.nick.compare(nick, Qt::CaseInsensitive) == 0; });
    if (typists.size() >= MaxTypists)
        typists.removeFirst();
    typists.append({nick, paused, QDeadlineTimer(paused ? PausedMs : ActiveMs)});
    if (!m_expiry.isActive())
        m_expiry.start();
    Q_EMIT changed(conversation);
}

void TypingNotices::spoke(const QString &nick, const QString &conversation)
{
    if (m_typing.isEmpty())
        return;   // nobody types: every line of a flood passes here
    if (remove(nick, conversation.toLower()))
        Q_EMIT changed(conversation);
}

void TypingNotices::renamed(const QString &oldNick, const QString &newNick)
{
    for (auto it = m_typing.begin(); it != m_typing.end(); ++it) {
        for (Typist &typist : *it) {
            if (typist.nick.compare(oldNick, Qt::CaseInsensitive) == 0) {
                typist.nick = newNick;
                Q_EMIT changed(it.key());
            }
        }
    }
}

void TypingNotices::clear()
{
    const QStringList conversations = m_typing.keys();
    m_typing.clear();
    m_expiry.stop();
    for (const QString &conversation : conversations)
        Q_EMIT changed(conversation);
}

QString TypingNotices::text(const QString &conversation) const
{
    QStringList active, paused;
    for (const Typist &typist : m_typing.value(conversation.toLower()))
        (typist.paused ? paused : active).append(typist.nick);
    const QString dots = QString(QChar(0x2026));
    switch (active.size()) {
    case 0:
        return paused.size() == 1 ? QStringLiteral("%1 has paused typing").arg(paused.constFirst()) : QString();
    case 1:
        return QStringLiteral("%1 is typing").arg(active.constFirst()) + dots;
    case 2:
    case 3: {
        const QString last = active.takeLast();
        return QStringLiteral("%1 and %2 are typing").arg(active.join(QStringLiteral(", ")), last) + dots;
    }
    default:
        return QStringLiteral("%1 people are typing").arg(active.size()) + dots;
    }
}

bool TypingNotices::remove(const QString &nick, const QString &key)
{
    const auto it = m_typing.find(key);
    if (it == m_typing.end())
        return false;
    const qsizetype removed =
        it->removeIf([&](const Typist &typist) { return typist.nick.compare(nick, Qt::CaseInsensitive) == 0; });
    if (it->isEmpty())
        m_typing.erase(it);
    return removed > 0;
}

void TypingNotices::expire()
{
    QStringList changedConversations;
    for (auto it = m_typing.begin(); it != m_typing.end();) {
        if (it->removeIf([](const Typist &typist) { return typist.until.hasExpired(); }) > 0)
            changedConversations.append(it.key());
        it = it->isEmpty() ? m_typing.erase(it) : std::next(it);
    }
    if (m_typing.isEmpty())
        m_expiry.stop();
    for (const QString &conversation : changedConversations)
        Q_EMIT changed(conversation);
}
