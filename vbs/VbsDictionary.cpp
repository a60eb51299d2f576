// Scripting.Dictionary: keyed items in insertion order, keys compared as binary or as text.
#include "vbs/VbsDictionary.h"

#include "vbs/VbsConvert.h"
#include "vbs/VbsError.h"
#include "vbs/VbsInterp.h"

#include <QHash>

namespace vbs {

namespace {

class Dictionary : public Object {
public:
    Dictionary()
    {
        account();
        if (Interp *in = currentInterp()) {
            m_registry = in->context()->containers;
            m_registry->add(this);
        }
    }
    ~Dictionary() override
    {
        if (m_registry) m_registry->remove(this);
    }
    void clearContents() override
    {
        std::vector<Entry> gone;
        gone.swap(m_entries);
        m_index.clear();
        m_count = 0;
        m_keyChars = 0;
        account();
    }

    QString typeName() const override { return QStringLiteral("Dictionary"); }

    bool enumerate(Interp &, std::vector<Value> &out) override
    {
        for (const Entry &e : m_entries)
            if (e.alive) out.push_back(e.key);
        return true;
    }

    Value invoke(Interp &, const QString &name, Access access, Value *const *args, int argc, const Value *assigned) override
    {
        const Args a{args, argc};
        const bool write = access == Access::Let || access == Access::Set;
        auto need = [&](int n) { if (argc != n) raise(err::WrongArgs); };
        if (name.isEmpty() || name == u"item") {
            need(1);
            const QString k = keyOf(a[0]);
            if (write) {
                if (access == Access::Set && !assigned->isObject()) raise(err::ObjectRequired);
                itemFor(k, a[0]) = *assigned;
                return Value();
            }
            return itemFor(k, a[0]); // reading a missing key adds it, as VBScript's does
        }
        if (write) {
            if (name == u"comparemode") {
                if (m_count) raise(err::InvalidCall);
                const qint32 mode = toLong(*assigned);
                if (mode < 0 || mode > 2) raise(err::InvalidCall);
                m_compareMode = mode;
                return Value();
            }
            if (name == u"key") {
                need(1);
                const QString oldKey = keyOf(a[0]);
                auto it = m_index.find(oldKey);
                if (it == m_index.end()) raise(err::ElementNotFound);
                const QString newKey = keyOf(*assigned);
                if (m_index.contains(newKey)) raise(err::KeyExists);
                const size_t pos = it.value();
                m_keyChars += newKey.size() - oldKey.size();
                m_index.erase(it);
                m_entries[pos].key = assigned->deref();
                m_index.insert(newKey, pos);
                account();
                return Value();
            }
            raise(err::NoMember);
        }
        if (name == u"add") {
            need(2);
            add(a[0], a[1]);
            return Value();
        }
        if (name == u"exists") {
            need(1);
            return Value::boolean(m_index.contains(keyOf(a[0])));
        }
        if (name == u"remove") {
            need(1);
            auto it = m_index.find(keyOf(a[0]));
            if (it == m_index.end()) raise(err::ElementNotFound);
            Entry &e = m_entries[it.value()];
            e.alive = false;
            e.key.clear();
            e.item.clear();
            m_keyChars -= it.key().size();
            m_index.erase(it);
            --m_count;
            if (m_entries.size() > 16 && m_count < m_entries.size() / 2) compact();
            account();
            return Value();
        }
        if (name == u"removeall") {
            need(0);
            m_entries.clear();
            m_index.clear();
            m_count = 0;
            m_keyChars = 0;
            account();
            return Value();
        }
        if (name == u"keys" || name == u"items") {
            need(0);
            const bool keys = name == u"keys";
            memory::reserve(qint64(m_count) * qint64(sizeof(Value)));
            auto *arr = new ArrayData;
            arr->upper = {qint32(m_count) - 1};
            arr->items.reserve(m_count);
            for (const Entry &e : m_entries)
                if (e.alive) arr->items.push_back(keys ? e.key : e.item);
            arr->account();
            return Value::array(arr);
        }
        if (name == u"count") {
            need(0);
            return Value::lng(qint32(m_count));
        }
        if (name == u"comparemode") {
            need(0);
            return Value::lng(m_compareMode);
        }
        raise(err::NoMember);
    }

    void add(const Value &key, const Value &item)
    {
        const QString k = keyOf(key);
        if (m_index.contains(k)) raise(err::KeyExists);
        insert(k, key, item);
    }

private:
    struct Entry {
        Value key;
        Value item;
        bool alive = true;
    };

    // Equal keys give equal texts: numbers by value, text by case when comparing as text.
    QString keyOf(const Value &k0) const
    {
        const Value &k = k0.deref();
        switch (k.type()) {
        case VT::String: return u's' + (m_compareMode == 1 ? k.asString().toLower() : k.asString());
        case VT::Empty: return QStringLiteral("e");
        case VT::Null: return QStringLiteral("z");
        case VT::Object:
            return u'o' + QString::number(quintptr(k.asObject() ? k.asObject()->identity() : nullptr), 16);
        case VT::Array:
        case VT::Error:
            raise(err::TypeMismatch);
        default:
            return u'n' + formatDouble(toDouble(k), 17);
        }
    }

    void insert(const QString &key, const Value &k, const Value &item)
    {
        memory::reserve(EntryBytes + key.size() * 2);
        m_index.insert(key, m_entries.size());
        m_entries.push_back(Entry{k.deref(), item.deref(), true});
        ++m_count;
        m_keyChars += key.size();
        account();
    }

    // The entries and the index count against the memory budget: the index's first block of
    // slots, then per key a node and the key's text.
    static constexpr qint64 IndexBaseBytes = 1024;
    static constexpr qint64 IndexNodeBytes = 32 + memory::StringOverhead;
    static constexpr qint64 EntryBytes = qint64(sizeof(Entry)) + IndexNodeBytes;
    void account() noexcept
    {
        m_charge.set(qint64(sizeof(Dictionary)) + memory::BlockOverhead + IndexBaseBytes
                     + qint64(m_entries.capacity() * sizeof(Entry)) + qint64(m_index.size()) * IndexNodeBytes
                     + m_keyChars * 2);
    }

    Value &itemFor(const QString &key, const Value &k)
    {
        auto it = m_index.constFind(key);
        if (it == m_index.constEnd()) {
            insert(key, k, Value());
            return m_entries.back().item;
        }
        return m_entries[it.value()].item;
    }

    void compact()
    {
        std::vector<Entry> live;
        live.reserve(m_count);
        m_index.clear();
        for (Entry &e : m_entries) {
            if (!e.alive) continue;
            m_index.insert(keyOf(e.key), live.size());
            live.push_back(std::move(e));
        }
        m_entries.swap(live);
    }

    std::shared_ptr<ContainerRegistry> m_registry;
    memory::Charge m_charge;
    qint64 m_keyChars = 0; // of the index's texts
    std::vector<Entry> m_entries;
    QHash<QString, size_t> m_index;
    size_t m_count = 0;
    qint32 m_compareMode = 0;
};

} // namespace

Value newDictionary(const std::vector<std::pair<Value, Value>> &pairs)
{
    auto *d = new Dictionary;
    Value v = Value::object(d);
    for (const auto &[key, item] : pairs)
        d->add(key, item);
    return v;
}

} // namespace vbs
