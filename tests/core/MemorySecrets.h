#pragma once

#include "core/NetworkList.h"

#include <map>

// A secret service in memory: entries by "section/KEY"; `accepts` false plays one that refuses.
class MemorySecrets : public NetworkSecrets
{
public:
    std::optional<QString> read(const QString &section, const QString &key) override
    {
        const auto found = entries.find(section + QLatin1Char('/') + key);
        return found == entries.end() ? std::nullopt : std::optional<QString>(found->second);
    }
    bool write(const QString &section, const QString &key, const QString &secret) override
    {
        if (!accepts)
            return false;
        if (secret.isEmpty())
            entries.erase(section + QLatin1Char('/') + key);
        else
            entries[section + QLatin1Char('/') + key] = secret;
        return true;
    }
    std::map<QString, QString> entries;
    bool accepts = true;
};
