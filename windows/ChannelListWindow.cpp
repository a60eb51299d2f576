/*
 * Shows a long list of channels that arrives row by row, bracketed by beginList and endList.
 * beginList empties the tree and switches sorting off, addChannel appends rows, and endList sorts
 * them in one go. The filter box's text is the one filter setting: addChannel tests each new row
 * against it, and applyFilter retests them all when it changes. Rows that fail are hidden, not
 * removed, so clearing the box brings them back and the status line can count both.
 */
#include "windows/ChannelListWindow.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The values are the tree's column numbers, so their order must match the header labels set in the
// constructor.
enum Column { ChannelColumn, UsersColumn, TopicColumn };

// Member counts sort as numbers, the other columns as text without regard to case.
class ChannelRow : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &other) const override
    {
        // A row outside a tree has no sort column and compares by channel name.
        const int column = treeWidget() ? treeWidget()->sortColumn() : ChannelColumn;
        // Compared as text, 10 would come before 9.
        if (column == UsersColumn)
            return data(UsersColumn, Qt::DisplayRole).toInt() < other.data(UsersColumn, Qt::DisplayRole).toInt();
        return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
    }
};

} // namespace

ChannelListWindow::ChannelListWindow(std::function<void(const QString &)> join, QWidget *parent)
    : QWidget(parent)
    , m_join(std::move(join))
    , m_filter(new QLineEdit(this))
    , m_channels(new QTreeWidget(this))
    , m_status(new QLabel(this))
{
    setObjectName(QStringLiteral("ChannelList"));
    setWindowTitle(QStringLiteral("Channel List"));
    m_filter->setObjectName(QStringLiteral("filter"));
    m_filter->setPlaceholderText(QStringLiteral("Filter by channel or topic"));
    m_filter->setClearButtonEnabled(true);
    m_channels->setObjectName(QStringLiteral("channels"));
    m_channels->setHeaderLabels({QStringLiteral("Channel"), QStringLiteral("Users"), QStringLiteral("Topic")});
    m_channels->setRootIsDecorated(false);
    m_channels->setUniformRowHeights(true);
    m_channels->setSortingEnabled(true);
    m_channels->sortByColumn(UsersColumn, Qt::DescendingOrder);
    m_channels->header()->setStretchLastSection(true);
    m_status->setObjectName(QStringLiteral("status"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_filter);
    layout->addWidget(m_channels);
    layout->addWidget(m_status);
    connect(m_filter, &QLineEdit::textChanged, this, &ChannelListWindow::applyFilter);
    connect(m_channels, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (item && m_join)
            m_join(item->text(ChannelColumn));
    });
    resize(560, 360);
}

void ChannelListWindow::beginList(const QString &filter)
{
    m_channels->clear();
    m_listing = true;
    // Sorting each row as it comes would cost a sort per row of a long list: once at the end.
    m_channels->setSortingEnabled(false);
    m_filter->setText(filter);
    // textChanged fires only when the text differs: with an unchanged filter applyFilter does not
    // run, and this call refreshes the status.
    updateStatus();
    if (bringUp)
        bringUp();
}

void ChannelListWindow::addChannel(const QString &channel, int users, const QString &topic)
{
    auto *row = new ChannelRow;
    row->setText(ChannelColumn, channel);
    row->setData(UsersColumn, Qt::DisplayRole, users);
    row->setText(TopicColumn, topic);
    row->setToolTip(TopicColumn, topic);
    m_channels->addTopLevelItem(row);
    // Hiding works only on an item already in a tree, so the row is added first.
    row->setHidden(!passesFilter(row));
    // updateStatus walks every row, so it runs at rows 1, 501, 1001 and so on instead of per row.
    if (m_channels->topLevelItemCount() % 500 == 1)
        updateStatus();
}

void ChannelListWindow::endList()
{
    m_listing = false;
    // Turning sorting on sorts at once, by the column and order the header holds.
    m_channels->setSortingEnabled(true);
    m_channels->resizeColumnToContents(ChannelColumn);
    updateStatus();
}

QStringList ChannelListWindow::shownChannels() const
{
    QStringList result;
    for (int i = 0; i < m_channels->topLevelItemCount(); ++i) {
        if (const QTreeWidgetItem *item = m_channels->topLevelItem(i); !item->isHidden())
            result.append(item->text(ChannelColumn));
    }
    return result;
}

bool ChannelListWindow::passesFilter(const QTreeWidgetItem *item) const
{
    // A filter of spaces alone counts as empty and shows every row.
    const QString filter = m_filter->text().trimmed();
    return filter.isEmpty() || item->text(ChannelColumn).contains(filter, Qt::CaseInsensitive)
           || item->text(TopicColumn).contains(filter, Qt::CaseInsensitive);
}

void ChannelListWindow::applyFilter()
{
    for (int i = 0; i < m_channels->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_channels->topLevelItem(i);
        item->setHidden(!passesFilter(item));
    }
    updateStatus();
}

void ChannelListWindow::updateStatus()
{
    const int total = m_channels->topLevelItemCount();
    const int shown = static_cast<int>(shownChannels().size());
    // With 40 rows and 3 shown this reads "3 of 40 channels"; with none hidden, "40 channels".
    QString text = shown == total ? QStringLiteral("%1 channels").arg(total)
                                  : QStringLiteral("%1 of %2 channels").arg(shown).arg(total);
    if (m_listing)
        text += QStringLiteral(", more coming...");
    m_status->setText(text);
}
