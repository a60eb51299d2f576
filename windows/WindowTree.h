#pragma once

#include "core/Views.h"

#include <QTreeWidget>

// The window list at the left of the frame: one branch per network, headed by its server
// window, with its channels, private and DCC windows under it, in the frame's window order.
// Each entry shows its window's activity as the tabs do; a disconnected network is greyed.
// It only shows and reports: the frame decides what a choice or a menu command does.
class WindowTree : public QTreeWidget
{
    Q_OBJECT
public:
    struct Row {
        QString key;          // the window's tab key
        QString caption;
        bool heads = false;   // the network's server window: a branch of its own
        Activity activity = Activity::None;
        bool greyed = false;
    };

    explicit WindowTree(QWidget *parent = nullptr);
    // Shows exactly these rows, in this order (a head row starts a branch).
    void setRows(const QList<Row> &rows);
    void setCurrentKey(const QString &key);
    QString keyAt(const QTreeWidgetItem *item) const;
    QTreeWidgetItem *itemOf(const QString &key) const;

Q_SIGNALS:
    void windowChosen(const QString &key);
    void menuRequested(const QString &key, const QPoint &globalPosition);

private:
    QHash<QString, QTreeWidgetItem *> m_items;
};
