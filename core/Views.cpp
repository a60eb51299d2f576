#include "core/Views.h"

#include "core/MemberTooltips.h"

#include <atomic>

quint32 NextWindowHandle()
{
    // Starts above the small numbers that tests and scripts tend to use as sentinels.
    static std::atomic<quint32> next{1000};
    quint32 handle = next.fetch_add(1);
    if (handle == 0)   // after a wrap-around, 0 is never handed out
        handle = next.fetch_add(1);
    return handle;
}

MemberTooltips *NickListView::memberTooltips()
{
    return dynamic_cast<MemberTooltips *>(this);
}

QString NickListView::prefixes(const QString &key, const MemberPrefixes &ranks) const
{
    return has(key) ? ranks.split(text(key)).prefixes : QString();
}

void NickListView::applyMemberMode(const QString &key, QChar sign, QChar letter, const MemberPrefixes &ranks)
{
    if (!has(key) || ranks.symbolOfMode(letter).isNull())
        return;
    const MemberPrefixes::Entry entry = ranks.split(text(key));
    setText(key, ranks.applyMode(entry.prefixes, sign, letter) + entry.nick);
}
