#include "text/IniFile.h"

#include "text/OwnerOnlyFiles.h"
#include "text/TextDecoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <utility>

namespace {
const QByteArray Utf8Bom("\xEF\xBB\xBF");

// A line without its line end; lines are kept with a CR that preceded their LF.
QStringView Bare(const QString &line)
{
    QStringView view(line);
    return view.endsWith(QLatin1Char('\r')) ? view.chopped(1) : view;
}

// The name of a "[name]" line, or a null text for any other line.
QString SectionOf(const QString &line)
{
    const QStringView text = Bare(line).trimmed();
    if (!text.startsWith(QLatin1Char('[')))
        return QString();
    const qsizetype close = text.indexOf(QLatin1Char(']'));
    if (close < 0)
        return QString();
    const QString name = text.mid(1, close - 1).trimmed().toString();
    return name.isNull() ? QStringLiteral("") : name;
}

// Splits a "key=value" line; false for section lines, comments and lines without a key.
bool SplitKey(const QString &line, QStringView *key, QStringView *value)
{
    const QStringView text = Bare(line);
    const QStringView trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1Char('[')) || trimmed.startsWith(QLatin1Char(';')))
        return false;
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals < 0)
        return false;
    *key = text.left(equals).trimmed();
    *value = text.mid(equals + 1);
    return !key->isEmpty();
}

QString CleanValue(QStringView raw, bool cut = true)
{
    QStringView value = raw.trimmed();
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    return (cut ? IniFile::cutToReadLength(value) : value).toString();
}

bool IsStorableName(const QString &name, bool isKey)
{
    if (name.trimmed().isEmpty() || name.contains(QLatin1Char('\r')) || name.contains(QLatin1Char('\n'))
        || name.contains(QLatin1Char(']')))
        return false;
    return !isKey || !(name.contains(QLatin1Char('=')) || name.trimmed().startsWith(QLatin1Char('['))
                       || name.trimmed().startsWith(QLatin1Char(';')));
}

bool Same(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

struct IniFile::Content
{
    QStringList lines;          // without their LF; a CR before the LF stays on the line
    bool exists = false;
    bool finalNewline = true;   // whether the last line ends in a line end
    bool utf8 = true;
    bool bom = false;
    bool crlf = false;          // line end for new lines

    // Calls visit(index, key, value) for every key line of every block of `section`.
    template <typename Visit>
    void forEachKey(const QString &section, Visit visit) const
    {
        bool inSection = false;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString name = SectionOf(lines.at(i));
            if (!name.isNull()) {
                inSection = Same(name, section);
                continue;
            }
            QStringView key, value;
            if (inSection && SplitKey(lines.at(i), &key, &value) && !visit(i, key, value))
                return;
        }
    }

    QString newLine(const QString &text) const { return crlf ? text + QLatin1Char('\r') : text; }

    // Gives the last line its line end before lines are added after it.
    void closeLastLine()
    {
        if (!finalNewline && !lines.isEmpty() && crlf && !lines.last().endsWith(QLatin1Char('\r')))
            lines.last().append(QLatin1Char('\r'));
        finalNewline = true;
    }

    // Gives the key its value: an existing key keeps its spelling and place; a new key goes after
    // the last key (or the heading) of the first block of the section, or into a new section.
    void setKey(const QString &section, const QString &key, const QString &value)
    {
        QString oneLineValue = value;
        oneLineValue.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        qsizetype existing = -1;
        QString spelling = key.trimmed();
        forEachKey(section, [&](qsizetype index, QStringView name, QStringView) {
            if (!Same(name, key))
                return true;
            existing = index;
            spelling = name.toString();
            return false;
        });
        const QString line = spelling + QLatin1Char('=') + oneLineValue;
        if (existing >= 0) {
            const bool hadCr = lines.at(existing).endsWith(QLatin1Char('\r'));
            lines[existing] = hadCr ? line + QLatin1Char('\r') : line;
            return;
        }
        qsizetype insertAt = -1;
        bool inSection = false;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString name = SectionOf(lines.at(i));
            if (!name.isNull()) {
                if (insertAt >= 0)
                    break;
                inSection = Same(name, section);
                if (inSection)
                    insertAt = i + 1;
                continue;
            }
            QStringView k, v;
            if (inSection && SplitKey(lines.at(i), &k, &v))
                insertAt = i + 1;
        }
        if (insertAt < 0) {
            closeLastLine();
            if (!lines.isEmpty() && !Bare(lines.last()).trimmed().isEmpty())
                lines.append(newLine(QString()));
            lines.append(newLine(QLatin1Char('[') + section.trimmed() + QLatin1Char(']')));
            lines.append(newLine(line));
            return;
        }
        if (insertAt == lines.size())
            closeLastLine();
        lines.insert(insertAt, newLine(line));
    }

    // Removes every line of the key in the section; returns how many there were.
    qsizetype removeKey(const QString &section, const QString &key)
    {
        QList<qsizetype> found;
        forEachKey(section, [&](qsizetype index, QStringView name, QStringView) {
            if (Same(name, key))
                found.prepend(index);
            return true;
        });
        for (const qsizetype index : std::as_const(found))
            lines.removeAt(index);
        return found.size();
    }
};

IniFile::IniFile(QString path)
    : m_path(std::move(path))
{
}

bool IniFile::load(Content &content) const
{
    QFile file(m_path);
    content = Content();
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    content.exists = true;
    content.bom = bytes.startsWith(Utf8Bom);
    QString text = DecodeUtf8OrLatin1(content.bom ? bytes.mid(Utf8Bom.size()) : bytes, &content.utf8);
    if (!content.utf8 && content.bom) {
        content.bom = false; // not UTF-8 after all: the three bytes are Latin-1 text of the file
        text = QString::fromLatin1(bytes);
    }
    const qsizetype firstLf = text.indexOf(QLatin1Char('\n'));
    content.crlf = firstLf > 0 && text.at(firstLf - 1) == QLatin1Char('\r');
    if (!text.isEmpty()) {
        content.lines = text.split(QLatin1Char('\n'));
        content.finalNewline = text.endsWith(QLatin1Char('\n'));
        if (content.finalNewline)
            content.lines.removeLast();
    }
    return true;
}

bool IniFile::save(const Content &content) const
{
    QString text = content.lines.join(QLatin1Char('\n'));
    if (content.finalNewline && !content.lines.isEmpty())
        text.append(QLatin1Char('\n'));
    bool latin1 = !content.utf8;
    if (latin1) {
        for (const QChar c : std::as_const(text))
            if (c.unicode() > 0xFF) {
                latin1 = false;
                break;
            }
    }
    QByteArray bytes = latin1 ? text.toLatin1() : text.toUtf8();
    if (content.bom && !latin1)
        bytes.prepend(Utf8Bom);

    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    if (!OpenOwnerOnly(file, QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QStringView IniFile::cutToReadLength(QStringView value)
{
    qsizetype length = std::min<qsizetype>(value.size(), MaxValueLength);
    if (length < value.size() && value.at(length - 1).isHighSurrogate())
        --length; // never cut a character in half
    return value.left(length);
}

QString IniFile::read(const QString &section, const QString &key) const
{
    Content content;
    if (!load(content))
        return QString();
    QString result;
    content.forEachKey(section, [&](qsizetype, QStringView name, QStringView value) {
        if (!Same(name, key))
            return true;
        result = CleanValue(value);
        return false;
    });
    return result;
}

QStringList IniFile::keys(const QString &section) const
{
    Content content;
    QStringList result;
    if (!load(content))
        return result;
    content.forEachKey(section, [&](qsizetype, QStringView name, QStringView) {
        if (!result.contains(name, Qt::CaseInsensitive))
            result.append(name.toString());
        return true;
    });
    return result;
}

std::optional<QList<IniSection>> IniFile::sections() const
{
    Content content;
    if (!load(content))
        return std::nullopt;
    QList<IniSection> result;
    for (const QString &line : std::as_const(content.lines)) {
        const QString name = SectionOf(line);
        QStringView key, value;
        if (!name.isNull())
            result.append({name, {}});
        else if (!result.isEmpty() && SplitKey(line, &key, &value))
            result.last().values.append({key.toString(), CleanValue(value, false)});
    }
    return result;
}

bool IniFile::write(const QString &section, const QString &key, const QString &value)
{
    return apply({{section, key, value}});
}

bool IniFile::apply(const QList<IniChange> &changes)
{
    for (const IniChange &change : changes)
        if (!IsStorableName(change.section, false) || !IsStorableName(change.key, true))
            return false;
    Content content;
    if (!load(content))
        return false;
    for (const IniChange &change : changes) {
        if (change.remove)
            content.removeKey(change.section, change.key);
        else
            content.setKey(change.section, change.key, change.value);
    }
    return save(content);
}

bool IniFile::removeKey(const QString &section, const QString &key)
{
    Content content;
    if (!load(content) || content.removeKey(section, key) == 0)
        return false;
    return save(content);
}
