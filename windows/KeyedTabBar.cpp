#include "windows/KeyedTabBar.h"

#include <QStyleOptionTab>
#include <QStylePainter>

namespace {
QString Folded(const QString &key)
{
    return key.toCaseFolded();
}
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
    m_keyOfNextTab = key;   // tabInserted() files it under this key
    return addTab(icon, caption);
}

int KeyedTabBar::insertKeyedTab(int index, const QString &key, const QString &caption, const QIcon &icon)
{
    if (const int existing = indexOfKey(key); existing >= 0)
        return existing;
    m_keyOfNextTab = key;
    return insertTab(index, icon, caption);
}

void KeyedTabBar::moveKeyedTab(int from, int to)
{
    if (from < 0 || to < 0 || from >= m_tabs.size() || to >= m_tabs.size() || from == to)
        return;
    moveTab(from, to);
    m_tabs.move(from, to);
    reindexFrom(std::min(from, to));
}

void KeyedTabBar::removeKeyedTab(const QString &key)
{
    if (const int index = indexOfKey(key); index >= 0)
        removeTab(index);
}

void KeyedTabBar::tabInserted(int index)
{
    m_tabs.insert(index, Tab{std::exchange(m_keyOfNextTab, QString()), Activity::None});
    reindexFrom(index);
    QTabBar::tabInserted(index);
}

void KeyedTabBar::tabRemoved(int index)
{
    if (index >= 0 && index < m_tabs.size()) {
        m_positions.remove(Folded(m_tabs.at(index).key));
        m_highlighted -= m_tabs.at(index).activity == Activity::Highlight ? 1 : 0;
        m_tabs.removeAt(index);
        reindexFrom(index);
    }
    QTabBar::tabRemoved(index);
    Q_EMIT activityChanged();
}

void KeyedTabBar::reindexFrom(int index)
{
    for (int i = index; i < m_tabs.size(); ++i)
        m_positions.insert(Folded(m_tabs.at(i).key), i);
}

QString KeyedTabBar::keyAt(int index) const
{
    return index >= 0 && index < m_tabs.size() ? m_tabs.at(index).key : QString();
}

int KeyedTabBar::indexOfKey(const QString &key) const
{
    return m_positions.value(Folded(key), -1);
}

QStringList KeyedTabBar::keys() const
{
    QStringList result;
    result.reserve(m_tabs.size());
    for (const Tab &tab : m_tabs)
        result.append(tab.key);
    return result;
}

void KeyedTabBar::raiseActivity(int index, Activity activity)
{
    if (index >= 0 && index < m_tabs.size() && activity > m_tabs.at(index).activity)
        setActivity(index, activity);
}

void KeyedTabBar::clearActivity(int index)
{
    if (index >= 0 && index < m_tabs.size() && m_tabs.at(index).activity != Activity::None)
        setActivity(index, Activity::None);
}

Activity KeyedTabBar::activity(int index) const
{
    return index >= 0 && index < m_tabs.size() ? m_tabs.at(index).activity : Activity::None;
}

void KeyedTabBar::setActivity(int index, Activity activity)
{
    const bool wasBold = activityIsBold(m_tabs.at(index).activity);
    m_highlighted += (activity == Activity::Highlight ? 1 : 0)
                     - (m_tabs.at(index).activity == Activity::Highlight ? 1 : 0);
    m_tabs[index].activity = activity;
    setTabTextColor(index, activityColour(activity));
    if (wasBold != activityIsBold(activity))
        setTabText(index, tabText(index));   // the bar measures its tabs again (bold text is wider)
    Q_EMIT activityChanged();
}

void KeyedTabBar::setHighlighted(int index, bool on)
{
    if (on)
        raiseActivity(index, Activity::Highlight);
    else
        clearActivity(index);
}

bool KeyedTabBar::isHighlighted(int index) const
{
    return activity(index) == Activity::Highlight;
}

QColor KeyedTabBar::activityColour(Activity activity)
{
    switch (activity) {
    case Activity::None:
        break;
    case Activity::Event:
        return QColor(128, 128, 128);
    case Activity::Message:
        return QColor(0, 64, 192);
    case Activity::Highlight:
        return QColor(200, 0, 0);
    }
    return {};
}

QSize KeyedTabBar::tabSizeHint(int index) const
{
    QSize size = QTabBar::tabSizeHint(index);
    if (activityIsBold(activity(index))) {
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
    // text colour, set with its activity).
    QStylePainter painter(this);
    QFont bold = font();
    bold.setBold(true);
    const int current = currentIndex();
    auto drawTab = [&](int i) {
        QStyleOptionTab option;
        initStyleOption(&option, i);
        painter.drawControl(QStyle::CE_TabBarTabShape, option);
        painter.setFont(activityIsBold(activity(i)) ? bold : font());
        painter.drawControl(QStyle::CE_TabBarTabLabel, option);
    };
    for (int i = 0; i < count(); ++i) {
        if (i != current)
            drawTab(i);
    }
    if (current >= 0)
        drawTab(current);   // the selected tab overlaps its neighbours
}
