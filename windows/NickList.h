#pragma once

#include "core/Views.h"

#include <QHash>
#include <QListWidget>

// A channel's member list (nicklist): one row per member, keyed by the bare nick without regard
// to case, showing the nick with its "@" or "+" prefix. Rows stay sorted: operators, then voiced
// members, then the rest, each group by nick without regard to case.
class NickList : public QListWidget, public NickListView
{
    Q_OBJECT
public:
    explicit NickList(QWidget *parent = nullptr);

    bool has(const QString &nick) const override;
    void insertFirst(const QString &key, const QString &text) override;
    void remove(const QString &key) override;
    QString text(const QString &key) const override;
    void setText(const QString &key, const QString &text) override;
    QStringList keys() const override;
    void setAway(const QString &key, bool away) override;

    // The bare nick of the selected row ("" when none is selected).
    QString selectedNick() const;
    void setColours(const QColor &text, const QColor &background);

    // True when a row of text `a` sorts before one of text `b`.
    static bool sortsBefore(const QString &a, const QString &b);

private:
    void place(QListWidgetItem *item);   // moves a row to its sorted position

    QHash<QString, QListWidgetItem *> m_rows;   // lower-cased key -> row
};
