#include "windows/WindowTree.h"

#include "windows/KeyedTabBar.h"

#include <QHeaderView>

namespace {
constexpr int KeyRole = Qt::UserRole;
} // namespace

WindowTree::WindowTree(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("WindowList"));
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setFocusPolicy(Qt::NoFocus);   // the keyboard stays in the conversation's input line
    setContextMenuPolicy(Qt::CustomContextMenu);
    setMinimumWidth(120);
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if (item)
            Q_EMIT windowChosen(keyAt(item));
    });
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        if (QTreeWidgetItem *item = itemAt(position))
            Q_EMIT menuRequested(keyAt(item), viewport()->mapToGlobal(position));
    });
}

void WindowTree::setRows(const QList<Row> &rows)
{
    const QString current = currentItem() ? keyAt(currentItem()) : QString();
    setUpdatesEnabled(false);
    clear();
    m_items.clear();
    QTreeWidgetItem *branch = nullptr;
    for (const Row &row : rows) {
        auto *item = new QTreeWidgetItem({row.caption});
        item->setData(0, KeyRole, row.key);
        item->setToolTip(0, row.caption);
        QFont font = item->font(0);
        font.setBold(row.heads || KeyedTabBar::activityIsBold(row.activity));
        // A network without its connection is greyed and slanted, whatever its windows hold:
        // grey alone is also the colour of a window with new events.
        font.setItalic(row.greyed);
        item->setFont(0, font);
        if (row.greyed)
            item->setForeground(0, palette().color(QPalette::Disabled, QPalette::Text));
        else if (row.activity != Activity::None)
            item->setForeground(0, KeyedTabBar::activityColour(row.activity));
        if (row.heads || !branch) {
            addTopLevelItem(item);
            branch = item;
        } else {
            branch->addChild(item);
        }
        m_items.insert(row.key, item);
    }
    expandAll();
    setUpdatesEnabled(true);
    if (!current.isEmpty())
        setCurrentKey(current);
}

void WindowTree::setCurrentKey(const QString &key)
{
    if (QTreeWidgetItem *item = itemOf(key))
        setCurrentItem(item);
}

QString WindowTree::keyAt(const QTreeWidgetItem *item) const
{
    return item ? item->data(0, KeyRole).toString() : QString();
}

QTreeWidgetItem *WindowTree::itemOf(const QString &key) const
{
    return m_items.value(key);
}
