#pragma once

#include "core/Views.h"

#include <QHash>
#include <QIcon>
#include <QTabBar>

// The main window's tab strip Tab1: tabs reached by key (compared without regard to case), in
// the frame's window order. Each tab keeps the strongest activity seen since its
// window last had the focus: events in a dim colour, messages in a second colour, highlights in
// bold red.
class KeyedTabBar : public QTabBar
{
    Q_OBJECT
public:
    explicit KeyedTabBar(QWidget *parent = nullptr);

    // Appends a tab; a key already present changes nothing and gives its position.
    int addKeyedTab(const QString &key, const QString &caption, const QIcon &icon = {});
    // Inserts a tab at `index`; a key already present changes nothing and gives its position.
    int insertKeyedTab(int index, const QString &key, const QString &caption, const QIcon &icon = {});
    void moveKeyedTab(int from, int to);
    void removeKeyedTab(const QString &key);   // a missing key changes nothing
    int indexOfKey(const QString &key) const;  // -1 when missing
    QString keyAt(int index) const;
    QStringList keys() const;

    // Raises the tab's activity to `activity` (a weaker one changes nothing).
    void raiseActivity(int index, Activity activity);
    void clearActivity(int index);
    Activity activity(int index) const;

    // The highlight state alone: on is raiseActivity(Highlight), off clears every activity.
    void setHighlighted(int index, bool on);
    bool isHighlighted(int index) const;
    int highlightedCount() const { return m_highlighted; }

    // How a tab (and the Window menu's entry) shows an activity: its text colour, and bold.
    static QColor activityColour(Activity activity);
    static bool activityIsBold(Activity activity) { return activity == Activity::Highlight; }

Q_SIGNALS:
    void activityChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    QSize tabSizeHint(int index) const override;
    void tabInserted(int index) override;
    void tabRemoved(int index) override;

private:
    struct Tab {
        QString key;
        Activity activity = Activity::None;
    };
    void setActivity(int index, Activity activity);
    void reindexFrom(int index);

    // In tab order, beside QTabBar's own list; the hash gives a key's position at once.
    QList<Tab> m_tabs;
    QHash<QString, int> m_positions;   // folded key -> index
    QString m_keyOfNextTab;
    int m_highlighted = 0;
};
