#include "core/ClientManager.h"

#include "core/WindowRegistry.h"

#include <algorithm>

// What Tab completes in the window of `target`: in a channel its recent speakers, then the rest
// of its nick list in alphabetical order; in a private window the other nick. Every window
// completes the open channels and the commands.
CompletionCandidates ClientManager::completionCandidates(const QString &target) const
{
    CompletionCandidates candidates;
    if (auto *channel = dynamic_cast<ChannelView *>(m_session->chanWins->find(target))) {
        NickListView *list = channel->nickList();
        QStringList present;
        for (const QString &key : list->keys())
            present.append(TabCompleter::bareNick(list->text(key)));
        std::sort(present.begin(), present.end(),
                  [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        for (const QString &nick : m_session->recentSpeakers.of(target)) {
            if (present.contains(nick, Qt::CaseInsensitive))
                candidates.nicks.append(nick);
        }
        candidates.nicks += present;   // duplicates of recent speakers are skipped by the completer
    } else if (m_session->messWins->find(target)) {
        candidates.nicks = {target};
    }
    candidates.channels = m_session->chanWins->keys();
    candidates.commands = commandNames();
    return candidates;
}
