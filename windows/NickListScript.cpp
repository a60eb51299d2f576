#include "windows/NickListScript.h"

#include "vbs/VbsEngine.h"
#include "windows/NickList.h"

namespace {
constexpr int InvalidProcedureCall = 5;
constexpr int SubscriptOutOfRange = 9;
}

NickListScript::NickListScript(NickList *list) : QObject(list), m_list(list) {}

int NickListScript::count() const
{
    return m_list->count();
}

QObject *NickListScript::selectedItem()
{
    const QString nick = m_list->selectedNick();
    return nick.isEmpty() ? nullptr : rowFor(nick);
}

QObject *NickListScript::Item(const QVariant &keyOrOneBasedIndex)
{
    const int type = keyOrOneBasedIndex.metaType().id();
    if (type != QMetaType::QString && keyOrOneBasedIndex.canConvert<int>()) {
        const QStringList keys = m_list->keys();
        const int index = keyOrOneBasedIndex.toInt() - 1;
        if (index >= 0 && index < keys.size())
            return rowFor(keys.at(index));
        if (VbsEngine::inScript())
            VbsEngine::raiseInScript(SubscriptOutOfRange);
        return nullptr;
    }
    const QString nick = keyOrOneBasedIndex.toString();
    if (m_list->has(nick))
        return rowFor(nick);
    if (VbsEngine::inScript())
        VbsEngine::raiseInScript(InvalidProcedureCall, QStringLiteral("No member %1 in the nick list").arg(nick));
    return nullptr;
}

bool NickListScript::Has(const QString &nick) const
{
    return m_list->has(nick);
}

QVariantList NickListScript::rowObjects()
{
    QVariantList rows;
    for (const QString &key : m_list->keys())
        rows.append(QVariant::fromValue(rowFor(key)));
    return rows;
}

QObject *NickListScript::rowFor(const QString &key)
{
    const QString folded = key.toLower();
    if (NickRowScript *row = m_rows.value(folded))
        return row;
    if (m_rows.size() > 2 * m_list->count() + 64) {
        for (auto it = m_rows.begin(); it != m_rows.end();) {
            if (!m_list->has(it.key())) {
                delete it.value().data();
                it = m_rows.erase(it);
            } else {
                ++it;
            }
        }
    }
    auto *row = new NickRowScript(m_list, key, this);
    m_rows.insert(folded, row);
    return row;
}

NickRowScript::NickRowScript(NickList *list, const QString &key, QObject *parent)
    : QObject(parent), m_list(list), m_key(key)
{
}

QString NickRowScript::text() const
{
    return m_list ? m_list->text(m_key) : QString();
}
