#pragma once

#include "core/Views.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

// The server's channel list (the answer to LIST): one row per channel with its member count and
// topic, sortable by every column, narrowed by the filter box (channel name or topic containing
// the text, any letter case); a double click on a row joins that channel.
class ChannelListWindow : public QWidget, public ChannelListView
{
    Q_OBJECT
public:
    // `join` is called with the channel of a double-clicked row.
    ChannelListWindow(std::function<void(const QString &)> join, QWidget *parent = nullptr);

    void beginList(const QString &filter) override;
    void addChannel(const QString &channel, int users, const QString &topic) override;
    void endList() override;

    QLineEdit *filterBox() const { return m_filter; }
    QTreeWidget *channels() const { return m_channels; }
    // The channels of the rows shown (not filtered out), top to bottom.
    QStringList shownChannels() const;

    // Called by the frame: shows the window in the client area and makes it the active one.
    std::function<void()> bringUp;

private:
    void applyFilter();
    bool passesFilter(const QTreeWidgetItem *item) const;
    void updateStatus();

    std::function<void(const QString &)> m_join;
    QLineEdit *m_filter;
    QTreeWidget *m_channels;
    QLabel *m_status;
    bool m_listing = false;
};
