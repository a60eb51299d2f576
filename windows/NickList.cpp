#include "windows/NickList.h"

namespace {
// Member ranks, highest first: owner, admin, operator, half-operator, voiced.
const QString RankSymbols = QStringLiteral("~&@%+");

int Rank(const QString &text)
{
    const qsizetype rank = text.isEmpty() ? -1 : RankSymbols.indexOf(text.front());
    return rank < 0 ? int(RankSymbols.size()) : int(rank);
}

QString BareNick(const QString &text)
{
    return Rank(text) < RankSymbols.size() ? text.mid(1) : text;
}

constexpr int KeyRole = Qt::UserRole;
} // namespace

NickList::NickList(QWidget *parent)
    : QListWidget(parent)
{
    setObjectName(QStringLiteral("nicklist"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
}

bool NickList::sortsBefore(const QString &a, const QString &b)
{
    const int rankA = Rank(a), rankB = Rank(b);
    if (rankA != rankB)
        return rankA < rankB;
    const int byNick = BareNick(a).compare(BareNick(b), Qt::CaseInsensitive);
    return byNick != 0 ? byNick < 0 : a < b;
}

bool NickList::has(const QString &nick) const
{
    return m_rows.contains(nick.toLower());
}

void NickList::insertFirst(const QString &key, const QString &text)
{
    if (has(key)) {
        setText(key, text);
        return;
    }
    auto *item = new QListWidgetItem(text);
    item->setData(KeyRole, key);
    m_rows.insert(key.toLower(), item);
    place(item);
}

void NickList::remove(const QString &key)
{
    delete m_rows.take(key.toLower());
}

QString NickList::text(const QString &key) const
{
    const QListWidgetItem *item = m_rows.value(key.toLower());
    return item ? item->text() : QString();
}

void NickList::setText(const QString &key, const QString &text)
{
    QListWidgetItem *item = m_rows.value(key.toLower());
    if (!item)
        return;
    item->setText(text);
    place(item);
}

QStringList NickList::keys() const
{
    QStringList result;
    for (int i = 0; i < count(); ++i)
        result.append(item(i)->data(KeyRole).toString());
    return result;
}

QString NickList::selectedNick() const
{
    // The row's key is the bare nick, whatever prefix the server gave it.
    const QList<QListWidgetItem *> selected = selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->data(KeyRole).toString();
}

void NickList::setAway(const QString &key, bool away)
{
    if (QListWidgetItem *item = m_rows.value(key.toLower()))
        item->setForeground(away ? QBrush(QColor(150, 150, 150)) : QBrush());
}

void NickList::setColours(const QColor &text, const QColor &background)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::Base, background);
    setPalette(pal);
}

void NickList::place(QListWidgetItem *item)
{
    const bool wasSelected = item->isSelected();
    if (const int current = row(item); current >= 0)
        takeItem(current);
    // Binary search over the sorted rows for the first one that sorts after this one.
    int low = 0, high = count();
    while (low < high) {
        const int mid = (low + high) / 2;
        if (sortsBefore(this->item(mid)->text(), item->text()))
            low = mid + 1;
        else
            high = mid;
    }
    insertItem(low, item);
    item->setSelected(wasSelected);
}
