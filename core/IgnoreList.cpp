#include "core/IgnoreList.h"

#include "protocol/IrcMask.h"
#include "text/IniFile.h"

namespace {
const QString Section = QStringLiteral("IGNORE");
const QString KeyPrefix = QStringLiteral("Mask");
} // namespace

IgnoreList::IgnoreList(QString settingsPath) : m_path(std::move(settingsPath))
{
    const IniFile ini(m_path);
    for (const QString &key : ini.keys(Section)) {
        const QString mask = IrcMask::normalised(ini.read(Section, key));
        if (!mask.isEmpty() && !m_masks.contains(mask, Qt::CaseInsensitive))
            m_masks.append(mask);
    }
}

bool IgnoreList::add(const QString &nickOrMask)
{
    const QString mask = IrcMask::normalised(nickOrMask);
    if (mask.isEmpty() || m_masks.contains(mask, Qt::CaseInsensitive))
        return false;
    m_masks.append(mask);
    save();
    return true;
}

bool IgnoreList::remove(const QString &nickOrMask)
{
    const QString mask = IrcMask::normalised(nickOrMask);
    if (m_masks.removeIf([&](const QString &m) { return m.compare(mask, Qt::CaseInsensitive) == 0; }) == 0)
        return false;
    save();
    return true;
}

void IgnoreList::save()
{
    IniFile ini(m_path);
    const QStringList old = ini.keys(Section);
    m_saved = true;
    for (int i = 0; i < m_masks.size(); ++i)
        m_saved = ini.write(Section, KeyPrefix + QString::number(i + 1), m_masks.at(i)) && m_saved;
    for (const QString &key : old) {
        bool numbered = false;
        const int n = key.startsWith(KeyPrefix, Qt::CaseInsensitive) ? key.mid(KeyPrefix.size()).toInt(&numbered) : 0;
        if (!numbered || n < 1 || n > m_masks.size())
            ini.removeKey(Section, key);
    }
}
