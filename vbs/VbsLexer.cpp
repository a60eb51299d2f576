#include "vbs/VbsLexer.h"

#include "vbs/VbsConvert.h"
#include "vbs/VbsError.h"

#include <QHash>
#include <cmath>

namespace vbs {

namespace {

const QHash<QString, Kw> &keywords()
{
    static const QHash<QString, Kw> table = {
        {QStringLiteral("and"), Kw::And}, {QStringLiteral("byref"), Kw::ByRef}, {QStringLiteral("byval"), Kw::ByVal},
        {QStringLiteral("call"), Kw::Call}, {QStringLiteral("case"), Kw::Case}, {QStringLiteral("class"), Kw::Class},
        {QStringLiteral("const"), Kw::Const}, {QStringLiteral("dim"), Kw::Dim}, {QStringLiteral("do"), Kw::Do},
        {QStringLiteral("each"), Kw::Each}, {QStringLiteral("else"), Kw::Else}, {QStringLiteral("elseif"), Kw::ElseIf},
        {QStringLiteral("empty"), Kw::Empty}, {QStringLiteral("end"), Kw::End}, {QStringLiteral("eqv"), Kw::Eqv},
        {QStringLiteral("erase"), Kw::Erase}, {QStringLiteral("exit"), Kw::Exit}, {QStringLiteral("false"), Kw::False},
        {QStringLiteral("for"), Kw::For}, {QStringLiteral("function"), Kw::Function}, {QStringLiteral("goto"), Kw::GoTo},
        {QStringLiteral("if"), Kw::If}, {QStringLiteral("imp"), Kw::Imp}, {QStringLiteral("is"), Kw::Is},
        {QStringLiteral("loop"), Kw::Loop}, {QStringLiteral("me"), Kw::Me}, {QStringLiteral("mod"), Kw::Mod},
        {QStringLiteral("new"), Kw::New}, {QStringLiteral("next"), Kw::Next}, {QStringLiteral("not"), Kw::Not},
        {QStringLiteral("nothing"), Kw::Nothing}, {QStringLiteral("null"), Kw::Null}, {QStringLiteral("on"), Kw::On},
        {QStringLiteral("option"), Kw::Option}, {QStringLiteral("or"), Kw::Or}, {QStringLiteral("private"), Kw::Private},
        {QStringLiteral("property"), Kw::Property}, {QStringLiteral("public"), Kw::Public},
        {QStringLiteral("redim"), Kw::ReDim}, {QStringLiteral("select"), Kw::Select}, {QStringLiteral("set"), Kw::Set},
        {QStringLiteral("sub"), Kw::Sub}, {QStringLiteral("then"), Kw::Then}, {QStringLiteral("to"), Kw::To},
        {QStringLiteral("true"), Kw::True}, {QStringLiteral("until"), Kw::Until}, {QStringLiteral("wend"), Kw::Wend},
        {QStringLiteral("while"), Kw::While}, {QStringLiteral("with"), Kw::With}, {QStringLiteral("xor"), Kw::Xor},
    };
    return table;
}

class Lexer {
public:
    explicit Lexer(const QString &code) : m_src(code) {}

    std::vector<Token> run()
    {
        while (true) {
            const bool space = skipBlanks();
            if (m_pos >= m_src.size())
                break;
            const QChar c = m_src[m_pos];
            Token t;
            t.spaceBefore = space;
            t.line = m_line;
            t.column = int(m_pos - m_lineStart) + 1;
            if (c == u'\n' || c == u'\r') {
                if (c == u'\r' && peek(1) == u'\n') ++m_pos;
                ++m_pos;
                newLine();
                t.kind = Tok::EndOfStatement;
                t.text = QStringLiteral("\n");
            } else if (c == u':') {
                ++m_pos;
                t.kind = Tok::EndOfStatement;
                t.text = QStringLiteral(":");
            } else if (c == u'\'') {
                skipToLineEnd();
                continue;
            } else if (c.isLetter() || c == u'[') {
                if (!word(t, space))
                    continue; // Rem comment
            } else if (c.isDigit() || (c == u'.' && peek(1).isDigit() && !afterOperand())) {
                number(t);
            } else if (c == u'&' && (peek(1).toLower() == u'h' || peek(1).toLower() == u'o' || peek(1).isDigit())) {
                radixNumber(t);
            } else if (c == u'"') {
                string(t);
            } else if (c == u'#') {
                dateLiteral(t);
            } else {
                op(t);
            }
            m_tokens.push_back(std::move(t));
        }
        Token end;
        end.kind = Tok::EndOfStatement;
        end.text = QStringLiteral("\n");
        end.line = m_line;
        end.column = int(m_pos - m_lineStart) + 1;
        m_tokens.push_back(end);
        end.kind = Tok::EndOfCode;
        m_tokens.push_back(end);
        return std::move(m_tokens);
    }

private:
    QChar peek(int ahead) const { return m_pos + ahead < m_src.size() ? m_src[m_pos + ahead] : QChar(); }
    void newLine() { ++m_line; m_lineStart = m_pos; }

    [[noreturn]] void fail(int number)
    {
        ScriptError e;
        e.number = number;
        e.description = errorDescription(number);
        e.line = m_line;
        e.column = int(m_pos - m_lineStart) + 1;
        throw e;
    }

    bool afterOperand() const
    {
        if (m_tokens.empty()) return false;
        const Token &t = m_tokens.back();
        return (t.kind == Tok::Word && t.kw == Kw::None) || (t.kind == Tok::Op && t.text == u")");
    }

    // Blanks and line continuations; true when anything was skipped.
    bool skipBlanks()
    {
        bool any = false;
        while (m_pos < m_src.size()) {
            const QChar c = m_src[m_pos];
            if (c == u' ' || c == u'\t' || c == QChar(0xa0) || c == QChar(0xfeff)) { // 0xfeff: a byte order mark
                ++m_pos;
                any = true;
            } else if (c == u'_' && continuationAhead()) {
                while (m_src[m_pos] != u'\n' && m_src[m_pos] != u'\r') ++m_pos;
                if (m_src[m_pos] == u'\r' && peek(1) == u'\n') ++m_pos;
                ++m_pos;
                newLine();
                any = true;
            } else {
                break;
            }
        }
        return any;
    }

    bool continuationAhead() const
    {
        for (qsizetype i = m_pos + 1; i < m_src.size(); ++i) {
            const QChar c = m_src[i];
            if (c == u'\n' || c == u'\r') return true;
            if (c != u' ' && c != u'\t') return false;
        }
        return false;
    }

    void skipToLineEnd()
    {
        while (m_pos < m_src.size() && m_src[m_pos] != u'\n' && m_src[m_pos] != u'\r')
            ++m_pos;
    }

    bool afterMemberDot(bool space) const
    {
        return !space && !m_tokens.empty() && m_tokens.back().kind == Tok::Op && m_tokens.back().text == u".";
    }

    bool word(Token &t, bool space)
    {
        t.kind = Tok::Word;
        if (m_src[m_pos] == u'[') {
            const qsizetype close = m_src.indexOf(u']', m_pos);
            const qsizetype eol = m_src.indexOf(u'\n', m_pos);
            if (close < 0 || (eol >= 0 && eol < close))
                fail(err::InvalidCharacter);
            t.text = m_src.mid(m_pos + 1, close - m_pos - 1);
            t.lower = t.text.toLower();
            m_pos = close + 1;
            return true; // a bracketed name is never a keyword
        }
        const qsizetype start = m_pos;
        while (m_pos < m_src.size() && (m_src[m_pos].isLetterOrNumber() || m_src[m_pos] == u'_'))
            ++m_pos;
        if (m_pos - start > 255)
            fail(1030);
        t.text = m_src.mid(start, m_pos - start);
        t.lower = t.text.toLower();
        // "Rem" starts a comment, except as a member name (obj.Rem).
        if (t.lower == u"rem" && !afterMemberDot(space)) {
            skipToLineEnd();
            return false;
        }
        t.kw = keywords().value(t.lower, Kw::None);
        return true;
    }

    void number(Token &t)
    {
        t.kind = Tok::Number;
        const qsizetype start = m_pos;
        bool isFloat = false;
        while (m_pos < m_src.size() && m_src[m_pos].isDigit()) ++m_pos;
        if (m_pos < m_src.size() && m_src[m_pos] == u'.') {
            isFloat = true;
            ++m_pos;
            while (m_pos < m_src.size() && m_src[m_pos].isDigit()) ++m_pos;
        }
        if (m_pos < m_src.size() && (m_src[m_pos] == u'e' || m_src[m_pos] == u'E')) {
            const QChar n1 = peek(1), n2 = peek(2);
            if (n1.isDigit() || ((n1 == u'+' || n1 == u'-') && n2.isDigit())) {
                isFloat = true;
                m_pos += 2;
                while (m_pos < m_src.size() && m_src[m_pos].isDigit()) ++m_pos;
            }
        }
        t.text = m_src.mid(start, m_pos - start);
        double d = 0;
        if (!decimalToDouble(t.text, d))
            fail(err::InvalidNumber);
        if (isFloat || d > 2147483647.0)
            t.value = Value::dbl(d);
        else
            t.value = Value::fitInteger(qint64(d));
        if (m_pos < m_src.size() && (m_src[m_pos].isLetter() || m_src[m_pos] == u'_'))
            fail(err::ExpectedEndOfStatement);
    }

    void radixNumber(Token &t)
    {
        t.kind = Tok::Number;
        const qsizetype start = m_pos;
        ++m_pos; // &
        int base = 8;
        const QChar k = m_src[m_pos].toLower();
        if (k == u'h') { base = 16; ++m_pos; }
        else if (k == u'o') { ++m_pos; }
        const qsizetype digitsStart = m_pos;
        while (m_pos < m_src.size() && (base == 16 ? isHexDigit(m_src[m_pos]) : (m_src[m_pos] >= u'0' && m_src[m_pos] <= u'7')))
            ++m_pos;
        const QString digits = m_src.mid(digitsStart, m_pos - digitsStart);
        bool isLong = false;
        if (m_pos < m_src.size() && m_src[m_pos] == u'&') { ++m_pos; isLong = true; } // Long suffix
        t.text = m_src.mid(start, m_pos - start);
        bool ok = false;
        const qulonglong n = digits.toULongLong(&ok, base);
        if (!ok || n > 0xffffffffULL)
            fail(err::InvalidNumber);
        // Without the suffix, four digits are 16 bits (&HFFFF is -1); with it, 32 (&HFFFF& is 65535).
        // Either way the literal takes the smallest type that holds the value: &HFFFFFFFF& is
        // Integer -1, &H8000& Long 32768.
        const qint32 value = n <= 0xffff && !isLong ? qint32(qint16(quint16(n))) : qint32(quint32(n));
        t.value = value == qint16(value) ? Value::integer(qint16(value)) : Value::lng(value);
    }

    static bool isHexDigit(QChar c)
    {
        return c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f');
    }

    void string(Token &t)
    {
        t.kind = Tok::String;
        ++m_pos;
        QString s;
        while (true) {
            if (m_pos >= m_src.size() || m_src[m_pos] == u'\n' || m_src[m_pos] == u'\r')
                fail(err::UnterminatedString);
            const QChar c = m_src[m_pos++];
            if (c == u'"') {
                if (m_pos < m_src.size() && m_src[m_pos] == u'"') {
                    s += u'"';
                    ++m_pos;
                    continue;
                }
                break;
            }
            s += c;
        }
        t.text = s;
        t.value = Value::str(std::move(s));
    }

    void dateLiteral(Token &t)
    {
        t.kind = Tok::Date;
        const qsizetype close = m_src.indexOf(u'#', m_pos + 1);
        const qsizetype eol = m_src.indexOf(u'\n', m_pos + 1);
        if (close < 0 || (eol >= 0 && eol < close))
            fail(err::InvalidCharacter);
        t.text = m_src.mid(m_pos + 1, close - m_pos - 1);
        double d;
        if (!parseDate(t.text, d))
            fail(1031);
        t.value = Value::date(d);
        m_pos = close + 1;
    }

    void op(Token &t)
    {
        t.kind = Tok::Op;
        // Each pair as written, then the operator it stands for (=< is <=, >< is <>).
        static const char *twoChar[][2] = {{"<=", "<="}, {">=", ">="}, {"<>", "<>"}, {"=<", "<="}, {"=>", ">="}, {"><", "<>"}};
        for (const auto &[written, meant] : twoChar) {
            if (m_src[m_pos] == QLatin1Char(written[0]) && peek(1) == QLatin1Char(written[1])) {
                t.text = QString::fromLatin1(meant);
                m_pos += 2;
                return;
            }
        }
        const QChar c = m_src[m_pos];
        if (QStringLiteral("+-*/\\^&=<>(),.").contains(c)) {
            t.text = QString(c);
            ++m_pos;
            return;
        }
        fail(err::InvalidCharacter);
    }

    const QString &m_src;
    qsizetype m_pos = 0;
    qsizetype m_lineStart = 0;
    int m_line = 1;
    std::vector<Token> m_tokens;
};

} // namespace

std::vector<Token> tokenize(const QString &code)
{
    return Lexer(code).run();
}

} // namespace vbs
