#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantList>

class NickList;
class NickRowScript;

// A channel's nick list as scripts reach it (nicklist): its rows, by 1-based position or by the
// bare nick (without regard to case), each with its Key (the bare nick) and Text (the nick as
// shown, with its "@" or "+"). ListItems is the list itself, so scripts written for a list view
// (nicklist.ListItems(1).Text, nicklist.ListItems.Count) work too. For Each walks the rows in
// the order shown, as they are when the loop starts.
class NickListScript : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("ScriptTypeName", "ListView")
    Q_CLASSINFO("ScriptEnumerator", "rowObjects")
    Q_PROPERTY(int Count READ count)
    Q_PROPERTY(QObject *ListItems READ listItems)
    Q_PROPERTY(QObject *SelectedItem READ selectedItem)
public:
    explicit NickListScript(NickList *list);

    int count() const;
    QObject *listItems() { return this; }
    // The selected row; Nothing when none is.
    QObject *selectedItem();
    // A missing nick is error 5, a position out of range error 9.
    Q_INVOKABLE QObject *Item(const QVariant &keyOrOneBasedIndex);
    // Whether a row has this bare nick (as NickListHas: keys, not the shown texts).
    Q_INVOKABLE bool Has(const QString &nick) const;
    Q_INVOKABLE QVariantList rowObjects();

private:
    QObject *rowFor(const QString &key);

    NickList *m_list;
    // One object per nick a script has asked for; rows that left are dropped now and then.
    QHash<QString, QPointer<NickRowScript>> m_rows;
};

// One row of a nick list. It follows its nick: once the nick has left, Text is empty.
class NickRowScript : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("ScriptTypeName", "ListItem")
    Q_PROPERTY(QString Key READ key)
    Q_PROPERTY(QString Text READ text)
public:
    NickRowScript(NickList *list, const QString &key, QObject *parent);
    QString key() const { return m_key; }
    QString text() const;

private:
    QPointer<NickList> m_list;
    QString m_key;
};
