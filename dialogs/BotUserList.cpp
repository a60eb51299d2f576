#include "dialogs/BotUserList.h"

namespace {
constexpr int KeyRole = Qt::UserRole;
QString Folded(const QString &key) { return key.toLower(); }
} // namespace

BotUserList::BotUserList(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("ListView1"));
    setColumnCount(2);
    setHeaderLabels({QStringLiteral("User"), QStringLiteral("Last Action Performed")});
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

QTreeWidgetItem *BotUserList::row(const QString &key) const
{
    const QString folded = Folded(key);
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = topLevelItem(i);
        if (item->data(0, KeyRole).toString() == folded)
            return item;
    }
    return nullptr;
}

void BotUserList::addUser(const QString &key, const QString &text)
{
    if (QTreeWidgetItem *existing = row(key)) {
        existing->setText(0, text);
        return;
    }
    auto *item = new QTreeWidgetItem(this, {text, QString()});
    item->setData(0, KeyRole, Folded(key));
}

void BotUserList::removeUser(const QString &key)
{
    delete row(key);
}

void BotUserList::setLastCommand(const QString &key, const QString &text)
{
    if (QTreeWidgetItem *item = row(key))
        item->setText(1, text);
}
