#pragma once

#include <QIcon>
#include <QTabBar>

// The main window's tab strip Tab1: tabs reached by key (compared without regard to case),
// appended at the end and never reordered, each with an independent highlight state that is
// drawn as bold red caption text.
class KeyedTabBar : public QTabBar
{
    Q_OBJECT
public:
    explicit KeyedTabBar(QWidget *parent = nullptr);

    // Appends a tab; a key already present changes nothing and gives its position.
    int addKeyedTab(const QString &key, const QString &caption, const QIcon &icon = {});
    void removeKeyedTab(const QString &key);   // a missing key changes nothing
    int indexOfKey(const QString &key) const;  // -1 when missing
    QString keyAt(int index) const;
    QStringList keys() const;

    void setHighlighted(int index, bool on);
    bool isHighlighted(int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    QSize tabSizeHint(int index) const override;
};
