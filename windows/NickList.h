#pragma once

#include "core/MemberTooltips.h"
#include "core/Views.h"

#include <QHash>
#include <QListWidget>

// A channel's member list (nicklist): one row per member, keyed by the bare nick without regard
// to case, showing the nick after every prefix the member has ("@+alice"). Rows stay sorted by
// rank (the server's PREFIX order), then by nick without regard to case. Each nick has its own
// colour; away members are greyed.
class NickList : public QListWidget, public NickListView, public MemberTooltips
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
    void setPrefixOrder(const MemberPrefixes &ranks) override;
    void setMemberTooltipSource(Source source) override;
    QString memberTooltip(const QString &key) const override;
    const MemberPrefixes &prefixOrder() const { return m_ranks; }

    // The bare nick of the selected row ("" when none is selected), of the row of `item`.
    QString selectedNick() const;
    static QString nickOf(const QListWidgetItem *item);
    // Members who are operators or higher, and all members.
    int operatorCount() const { return m_operators; }
    int memberCount() const { return count(); }
    bool isAway(const QString &key) const;
    void setColours(const QColor &text, const QColor &background);

Q_SIGNALS:
    // A member came, went or changed rank: the counts may have changed.
    void membersChanged();

protected:
    void changeEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    bool sortsBefore(const QListWidgetItem *a, const QListWidgetItem *b) const;
    // Shows the row's prefixes and nick and moves it to its sorted place.
    void fill(QListWidgetItem *item, const QString &text);
    void place(QListWidgetItem *item);
    void paint(QListWidgetItem *item) const;
    bool isOperatorRow(const QListWidgetItem *item) const;
    bool darkBackground() const;

    MemberPrefixes m_ranks{QStringLiteral("qaohv"), QStringLiteral("~&@%+")};
    QHash<QString, QListWidgetItem *> m_rows;   // lower-cased key -> row
    int m_operators = 0;
    Source m_tooltips;
};
