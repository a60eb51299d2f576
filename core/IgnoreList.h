#pragma once

#include <QString>
#include <QStringList>

// The senders the user ignores: full "nick!user@host" masks, kept in tarvex2.ini, section
// [IGNORE], keys Mask1, Mask2 ... (one mask per key: values are capped in length).
class IgnoreList
{
public:
    explicit IgnoreList(QString settingsPath);

    QStringList masks() const { return m_masks; }
    // Adds the nick or mask (made a full mask); false when it is already there.
    bool add(const QString &nickOrMask);
    // Removes the nick or mask; false when it was not there.
    bool remove(const QString &nickOrMask);
    // False when the settings file could not be written (the list in memory still changed).
    bool saved() const { return m_saved; }

private:
    void save();

    QString m_path;
    QStringList m_masks;
    bool m_saved = true;
};
