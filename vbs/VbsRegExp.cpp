// RegExp, its Matches collection, each Match and its SubMatches.
#include "vbs/VbsRegExp.h"

#include "vbs/VbsConvert.h"
#include "vbs/VbsError.h"
#include "vbs/VbsInterp.h"

#include <QRegularExpression>

namespace vbs {

namespace {

const QString LineEnd = QStringLiteral("\\n\\r\\x{2028}\\x{2029}");

// A read-only list of values with Count, Item (the default member) and For Each.
class ValueList : public Object {
public:
    ValueList(QString type, std::vector<Value> items) : m_type(std::move(type)), items(std::move(items)) {}
    QString typeName() const override { return m_type; }
    bool enumerate(Interp &, std::vector<Value> &out) override
    {
        out = items;
        return true;
    }
    Value invoke(Interp &, const QString &name, Access access, Value *const *args, int argc, const Value *) override
    {
        if (access == Access::Let || access == Access::Set) raise(err::NoMember);
        if (name == u"count") {
            if (argc) raise(err::WrongArgs);
            return Value::lng(qint32(items.size()));
        }
        if (!name.isEmpty() && name != u"item") raise(err::NoMember);
        if (argc != 1) raise(err::WrongArgs);
        const qint32 i = toLong(*args[0]);
        if (i < 0 || size_t(i) >= items.size()) raise(err::InvalidCall);
        return items[size_t(i)];
    }

private:
    QString m_type;
    std::vector<Value> items;
};

class MatchObject : public Object {
public:
    explicit MatchObject(const QRegularExpressionMatch &m) : m_value(m.captured(0)), m_first(qint32(m.capturedStart(0)))
    {
        std::vector<Value> groups;
        for (int g = 1; g <= m.lastCapturedIndex(); ++g)
            groups.push_back(m.capturedStart(g) < 0 ? Value() : Value::str(m.captured(g)));
        // Groups after the last one that took part did not match either.
        for (int g = m.lastCapturedIndex() + 1; g <= m.regularExpression().captureCount(); ++g)
            groups.emplace_back();
        m_subMatches = Value::object(new ValueList(QStringLiteral("ISubMatches"), std::move(groups)));
    }
    QString typeName() const override { return QStringLiteral("IMatch2"); }
    bool hasDefaultValue() const override { return true; }
    Value invoke(Interp &in, const QString &name, Access access, Value *const *args, int argc, const Value *) override
    {
        if (access == Access::Let || access == Access::Set) raise(err::NoMember);
        if (name == u"submatches") // m.SubMatches(0) indexes the collection
            return argc ? in.indexValue(m_subMatches, args, argc) : m_subMatches;
        if (argc) raise(err::WrongArgs);
        if (name.isEmpty() || name == u"value") return Value::str(m_value);
        if (name == u"firstindex") return Value::lng(m_first);
        if (name == u"length") return Value::lng(qint32(m_value.size()));
        raise(err::NoMember);
    }

private:
    QString m_value;
    qint32 m_first;
    Value m_subMatches;
};

// The replacement text for one match: $1 to $99, $& (the match), $` (before), $' (after), $$.
QString expandReplacement(const QString &with, const QRegularExpressionMatch &m, const QString &subject)
{
    const int groups = m.regularExpression().captureCount();
    QString out;
    for (qsizetype i = 0; i < with.size(); ++i) {
        const QChar c = with[i];
        if (c != u'$' || i + 1 >= with.size()) {
            out += c;
            continue;
        }
        const QChar n = with[i + 1];
        if (n == u'$') { out += u'$'; ++i; continue; }
        if (n == u'&') { out += m.captured(0); ++i; continue; }
        if (n == u'`') { out += subject.left(m.capturedStart(0)); ++i; continue; }
        if (n == u'\'') { out += subject.mid(m.capturedEnd(0)); ++i; continue; }
        if (n.isDigit() && n.unicode() < 128) {
            int number = n.digitValue();
            int used = 1;
            // Two digits when that group exists.
            if (i + 2 < with.size() && with[i + 2].isDigit() && with[i + 2].unicode() < 128) {
                const int two = number * 10 + with[i + 2].digitValue();
                if (two >= 1 && two <= groups) { number = two; used = 2; }
            }
            if (number >= 1 && number <= groups) {
                out += m.captured(number);
                i += used;
                continue;
            }
        }
        out += c;
    }
    return out;
}

class RegExpObject : public Object {
public:
    QString typeName() const override { return QStringLiteral("IRegExp2"); }

    Value invoke(Interp &, const QString &name, Access access, Value *const *args, int argc, const Value *assigned) override
    {
        const bool write = access == Access::Let || access == Access::Set;
        const Args a{args, argc};
        auto flag = [&](bool &field) {
            if (argc) raise(err::WrongArgs);
            if (!write) return Value::boolean(field);
            field = toBool(*assigned);
            m_compiled = false;
            return Value();
        };
        if (name == u"pattern") {
            if (argc) raise(err::WrongArgs);
            if (!write) return Value::str(m_pattern);
            m_pattern = toStrOrEmpty(*assigned);
            m_compiled = false;
            return Value();
        }
        if (name == u"global") return flag(m_global);
        if (name == u"ignorecase") return flag(m_ignoreCase);
        if (name == u"multiline") return flag(m_multiline);
        if (write) raise(err::NoMember);
        if (name == u"test") {
            if (argc != 1) raise(err::WrongArgs);
            return Value::boolean(regex().match(toStrOrEmpty(a[0])).hasMatch());
        }
        if (name == u"execute") {
            if (argc != 1) raise(err::WrongArgs);
            return execute(toStrOrEmpty(a[0]));
        }
        if (name == u"replace") {
            if (argc != 2) raise(err::WrongArgs);
            return Value::str(replace(toStrOrEmpty(a[0]), toStrOrEmpty(a[1])));
        }
        raise(err::NoMember);
    }

private:
    const QRegularExpression &regex()
    {
        if (!m_compiled) {
            QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
            if (m_ignoreCase) options |= QRegularExpression::CaseInsensitiveOption;
            m_regex = QRegularExpression(translateRegExpPattern(m_pattern, m_multiline), options);
            m_compiled = true;
        }
        if (!m_regex.isValid()) raise(err::RegExpSyntax);
        return m_regex;
    }

    // Every match when Global is set, else the first one.
    template<class Each>
    void forEachMatch(const QString &subject, Each each)
    {
        const QRegularExpression &re = regex();
        if (!m_global) {
            const QRegularExpressionMatch m = re.match(subject);
            if (m.hasMatch()) each(m);
            return;
        }
        QRegularExpressionMatchIterator it = re.globalMatch(subject);
        while (it.hasNext()) {
            if (Interp *in = currentInterp()) in->tick(); // long subjects count against the time limit
            each(it.next());
        }
    }

    Value execute(const QString &subject)
    {
        std::vector<Value> matches;
        forEachMatch(subject, [&](const QRegularExpressionMatch &m) { matches.push_back(Value::object(new MatchObject(m))); });
        return Value::object(new ValueList(QStringLiteral("IMatchCollection2"), std::move(matches)));
    }

    QString replace(const QString &subject, const QString &with)
    {
        QString out;
        qsizetype pos = 0;
        forEachMatch(subject, [&](const QRegularExpressionMatch &m) {
            out += QStringView(subject).mid(pos, m.capturedStart(0) - pos);
            out += expandReplacement(with, m, subject);
            pos = m.capturedEnd(0);
            checkStringLength(out.size());
        });
        out += QStringView(subject).mid(pos);
        checkStringLength(out.size());
        return out;
    }

    QString m_pattern;
    bool m_global = false;
    bool m_ignoreCase = false;
    bool m_multiline = false;
    bool m_compiled = false;
    QRegularExpression m_regex;
};

} // namespace

Value newRegExp()
{
    return Value::object(new RegExpObject);
}

QString translateRegExpPattern(const QString &pattern, bool multiline)
{
    QString out;
    out.reserve(pattern.size() + 16);
    bool inClass = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\\' && i + 1 < pattern.size()) {
            const QChar n = pattern[i + 1];
            // \uXXXX is a code unit; PCRE writes it \x{XXXX}.
            if (n == u'u' && i + 5 < pattern.size()) {
                bool ok = false;
                const uint code = pattern.mid(i + 2, 4).toUInt(&ok, 16);
                if (ok) {
                    out += QStringLiteral("\\x{%1}").arg(code, 0, 16);
                    i += 5;
                    continue;
                }
            }
            out += c;
            out += n;
            ++i;
            continue;
        }
        if (inClass) {
            if (c == u']') inClass = false;
            out += c;
            continue;
        }
        switch (c.unicode()) {
        case '[': {
            const bool negated = i + 1 < pattern.size() && pattern[i + 1] == u'^';
            const qsizetype after = i + (negated ? 2 : 1);
            if (after < pattern.size() && pattern[after] == u']') { // [] matches nothing, [^] anything
                out += negated ? QStringLiteral("[\\s\\S]") : QStringLiteral("(?!)");
                i = after;
                break;
            }
            inClass = true;
            out += negated ? QStringLiteral("[^") : QStringLiteral("[");
            i = after - 1;
            break;
        }
        case '.': // any character but a line end
            out += QStringLiteral("[^") + LineEnd + u']';
            break;
        case '^':
            out += multiline ? QStringLiteral("(?:(?<![\\s\\S])|(?<=[") + LineEnd + QStringLiteral("]))") : QStringLiteral("\\A");
            break;
        case '$': // never before a final line end, unlike PCRE
            out += multiline ? QStringLiteral("(?=[") + LineEnd + QStringLiteral("]|\\z)") : QStringLiteral("\\z");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace vbs
