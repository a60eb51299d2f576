#include "windows/NickList.h"

#include "text/NickColour.h"
#include "windows/Appearance.h"

#include <QEvent>
#include <QHelpEvent>
#include <QToolTip>

namespace {
constexpr int KeyRole = Qt::UserRole;
constexpr int PrefixRole = Qt::UserRole + 1;
constexpr int AwayRole = Qt::UserRole + 2;
} // namespace

NickList::NickList(QWidget *parent)
    : QListWidget(parent)
{
    setObjectName(QStringLiteral("nicklist"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
}

QString NickList::nickOf(const QListWidgetItem *item)
{
    return item ? item->data(KeyRole).toString() : QString();
}

bool NickList::isOperatorRow(const QListWidgetItem *item) const
{
    return m_ranks.isOperator(item->data(PrefixRole).toString());
}

bool NickList::sortsBefore(const QListWidgetItem *a, const QListWidgetItem *b) const
{
    const int rankA = m_ranks.rank(a->data(PrefixRole).toString());
    const int rankB = m_ranks.rank(b->data(PrefixRole).toString());
    if (rankA != rankB)
        return rankA < rankB;
    const QString nickA = nickOf(a), nickB = nickOf(b);
    const int byNick = nickA.compare(nickB, Qt::CaseInsensitive);
    return byNick != 0 ? byNick < 0 : nickA < nickB;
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
    auto *item = new QListWidgetItem;
    item->setData(KeyRole, key);
    m_rows.insert(key.toLower(), item);
    fill(item, text);
}

void NickList::remove(const QString &key)
{
    QListWidgetItem *item = m_rows.take(key.toLower());
    if (!item)
        return;
    if (isOperatorRow(item))
        --m_operators;
    delete item;
    Q_EMIT membersChanged();
}

void NickList::setMemberTooltipSource(Source source)
{
    m_tooltips = std::move(source);
}

QString NickList::memberTooltip(const QString &key) const
{
    const QListWidgetItem *item = m_rows.value(key.toLower());
    return item && m_tooltips ? m_tooltips(nickOf(item)) : QString();
}

bool NickList::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QListWidget::viewportEvent(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const QListWidgetItem *item = itemAt(help->pos());
    const QString tip = item ? memberTooltip(nickOf(item)) : QString();
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, viewport(), visualItemRect(item));
    return true;
}

QString NickList::text(const QString &key) const
{
    const QListWidgetItem *item = m_rows.value(key.toLower());
    return item ? item->text() : QString();
}

void NickList::setText(const QString &key, const QString &text)
{
    if (QListWidgetItem *item = m_rows.value(key.toLower()))
        fill(item, text);
}

void NickList::fill(QListWidgetItem *item, const QString &text)
{
    const bool wasOperator = row(item) >= 0 && isOperatorRow(item);
    // The row's key stays the nick it was added under; the text may give it in another case.
    const MemberPrefixes::Entry entry = m_ranks.split(text);
    item->setData(PrefixRole, entry.prefixes);
    item->setText(text);
    m_operators += int(isOperatorRow(item)) - int(wasOperator);
    paint(item);
    place(item);
    Q_EMIT membersChanged();
}

QStringList NickList::keys() const
{
    QStringList result;
    for (int i = 0; i < count(); ++i)
        result.append(nickOf(item(i)));
    return result;
}

QString NickList::selectedNick() const
{
    // The row's key is the bare nick, whatever prefixes the server gave it.
    const QList<QListWidgetItem *> selected = selectedItems();
    return selected.isEmpty() ? QString() : nickOf(selected.first());
}

void NickList::setAway(const QString &key, bool away)
{
    if (QListWidgetItem *item = m_rows.value(key.toLower())) {
        item->setData(AwayRole, away);
        paint(item);
    }
}

bool NickList::isAway(const QString &key) const
{
    const QListWidgetItem *item = m_rows.value(key.toLower());
    return item && item->data(AwayRole).toBool();
}

void NickList::setPrefixOrder(const MemberPrefixes &ranks)
{
    if (ranks.modes() == m_ranks.modes() && ranks.symbols() == m_ranks.symbols())
        return;
    m_ranks = ranks;
    // Every row read again by the new order, then sorted once.
    QList<QListWidgetItem *> rows;
    while (count() > 0)
        rows.append(takeItem(0));
    m_operators = 0;
    for (QListWidgetItem *item : rows) {
        item->setData(PrefixRole, m_ranks.split(item->text()).prefixes);
        m_operators += int(isOperatorRow(item));
    }
    std::sort(rows.begin(), rows.end(), [this](auto *a, auto *b) { return sortsBefore(a, b); });
    for (QListWidgetItem *item : rows)
        addItem(item);
    Q_EMIT membersChanged();
}

bool NickList::darkBackground() const
{
    return palette().color(QPalette::Base).lightness() < 128;
}

void NickList::paint(QListWidgetItem *item) const
{
    if (item->data(AwayRole).toBool())
        item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
    else
        item->setForeground(NickColour(nickOf(item), darkBackground()));
}

void NickList::setColours(const QColor &text, const QColor &background)
{
    // The default black on white follows the palette.
    QPalette pal = palette();
    if (!IsDefaultText(text))
        pal.setColor(QPalette::Text, text);
    if (!IsDefaultBackground(background))
        pal.setColor(QPalette::Base, background);
    setPalette(pal);
}

void NickList::changeEvent(QEvent *event)
{
    QListWidget::changeEvent(event);
    // Nick colours suit the background: a new palette paints them again.
    if (event->type() == QEvent::PaletteChange) {
        for (int i = 0; i < count(); ++i)
            paint(item(i));
    }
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
        if (sortsBefore(this->item(mid), item))
            low = mid + 1;
        else
            high = mid;
    }
    insertItem(low, item);
    item->setSelected(wasSelected);
}
