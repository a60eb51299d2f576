#include "windows/KeyedTabBar.h"

#include <QStyleOptionTab>
#include <QStylePainter>

namespace {
// tabData of each tab: {"key": key, "highlight": bool}.
const char *const HighlightProperty = "highlight";

QColor HighlightColour() { return QColor(200, 0, 0); }
} // namespace

KeyedTabBar::KeyedTabBar(QWidget *parent)
    : QTabBar(parent)
{
    setObjectName(QStringLiteral("Tab1"));
    setExpanding(false);
    setDrawBase(true);
    setDocumentMode(true);
    setElideMode(Qt::ElideNone);
    setUsesScrollButtons(true);
}

int KeyedTabBar::addKeyedTab(const QString &key, const QString &caption, const QIcon &icon)
{
    if (const int existing = indexOfKey(key); existing >= 0)
        return existing;
    const int index = addTab(icon, caption);
    setTabData(index, QVariantMap{{QStringLiteral("key"), key}, {QString::fromLatin1(HighlightProperty), false}});
    return index;
}

void KeyedTabBar::removeKeyedTab(const QString &key)
{
    if (const int index = indexOfKey(key); index >= 0)
        removeTab(index);
}

QString KeyedTabBar::keyAt(int index) const
{
    return tabData(index).toMap().value(QStringLiteral("key")).toString();
}

int KeyedTabBar::indexOfKey(const QString &key) const
{
    for (int i = 0; i < count(); ++i) {
        if (keyAt(i).compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QStringList KeyedTabBar::keys() const
{
    QStringList result;
    for (int i = 0; i < count(); ++i)
        result.append(keyAt(i));
    return result;
}

void KeyedTabBar::setHighlighted(int index, bool on)
{
    if (index < 0 || index >= count())
        return;
    QVariantMap data = tabData(index).toMap();
    data.insert(QString::fromLatin1(HighlightProperty), on);
    setTabData(index, data);
    setTabTextColor(index, on ? HighlightColour() : QColor());
    setTabText(index, tabText(index));   // the bar measures its tabs again (bold text is wider)
}

bool KeyedTabBar::isHighlighted(int index) const
{
    return tabData(index).toMap().value(QString::fromLatin1(HighlightProperty)).toBool();
}

QSize KeyedTabBar::tabSizeHint(int index) const
{
    QSize size = QTabBar::tabSizeHint(index);
    if (isHighlighted(index)) {
        QFont bold = font();
        bold.setBold(true);
        const int extra = QFontMetrics(bold).horizontalAdvance(tabText(index))
                          - fontMetrics().horizontalAdvance(tabText(index));
        size.rwidth() += std::max(0, extra);
    }
    return size;
}

void KeyedTabBar::paintEvent(QPaintEvent *)
{
    // Drawn tab by tab so that a highlighted tab's caption can be bold (its colour is the tab's
    // text colour, set by setHighlighted).
    QStylePainter painter(this);
    QFont bold = font();
    bold.setBold(true);
    const int current = currentIndex();
    auto drawTab = [&](int i) {
        QStyleOptionTab option;
        initStyleOption(&option, i);
        painter.drawControl(QStyle::CE_TabBarTabShape, option);
        painter.setFont(isHighlighted(i) ? bold : font());
        painter.drawControl(QStyle::CE_TabBarTabLabel, option);
    };
    for (int i = 0; i < count(); ++i) {
        if (i != current)
            drawTab(i);
    }
    if (current >= 0)
        drawTab(current);   // the selected tab overlaps its neighbours
}
