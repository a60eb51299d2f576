#pragma once

#include "core/Views.h"

#include <QTreeWidget>

// The Bot Setup dialog's list of connected bot users (ListView1): one row per user, keyed by
// the user's name without regard to letter case, with the columns "User" and "Last Action
// Performed". A second join under a listed name keeps the one row; commands and leaves for an
// unlisted name change nothing.
class BotUserList : public QTreeWidget, public BotUserListView
{
    Q_OBJECT
public:
    explicit BotUserList(QWidget *parent = nullptr);

    void addUser(const QString &key, const QString &text) override;
    void removeUser(const QString &key) override;
    void setLastCommand(const QString &key, const QString &text) override;

    // The row of `key`, or nullptr.
    QTreeWidgetItem *row(const QString &key) const;
};
