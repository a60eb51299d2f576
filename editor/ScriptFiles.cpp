#include "editor/ScriptFiles.h"

#include "text/Common.h"
#include "text/TextDecoding.h"
#include "text/OwnerOnlyFiles.h"

#include <QFile>
#include <QSaveFile>

namespace {

const QString CrLf = QStringLiteral("\r\n");

// The first two blank-separated words of a line, lower-cased. Leading blanks and tabs are
// skipped first, so that an indented "End Sub" still closes its block.
std::pair<QString, QString> FirstTwoWords(const QString &line)
{
    qsizetype start = 0;
    while (start < line.size() && (line[start] == u' ' || line[start] == u'\t'))
        ++start;
    QString rest = line.mid(start);
    const QString first = PopToken(rest, QStringLiteral(" "));
    const QString second = PopToken(rest, QStringLiteral(" "));
    return {first.toLower(), second.toLower()};
}

} // namespace

ScriptBlocks::ScriptBlocks()
    : m_bodies{QString()}, m_textAfter{QString()}
{
}

void ScriptBlocks::ParseScriptLine(const QString &line)
{
    const auto [first, second] = FirstTwoWords(line);
    const LinePlace nearest{m_insideProc ? m_currentProc : 0, std::max(1, m_bodyLines)};
    if (first == u"sub" && line.contains(u'(')) {
        m_headers.append(line);
        m_bodies.append(QString());
        m_textAfter.append(QString());
        m_currentProc = int(m_headers.size());
        m_insideProc = true;
        m_bodyLines = 0;
        m_linePlaces.append({m_currentProc, 1});
        return;
    }
    if (line.trimmed().isEmpty()) {
        m_linePlaces.append(nearest);
        return;
    }
    if (m_insideProc && first == u"end" && second == u"sub") {
        m_linePlaces.append(nearest);
        m_insideProc = false;
        return;
    }
    m_linePlaces.append(m_insideProc ? LinePlace{m_currentProc, ++m_bodyLines} : LinePlace{});
    // Inside a block the line is body text; outside it is kept in place after the last block.
    QString &target = (m_insideProc || m_currentProc == 0) ? m_bodies[m_currentProc]
                                                           : m_textAfter[m_currentProc];
    target += line + CrLf;
}

ScriptBlocks::LinePlace ScriptBlocks::placeOfLine(int fileLine) const
{
    return m_linePlaces.value(fileLine - 1);
}

QString ScriptBlocks::body(int place) const
{
    return (place >= 1 && place < m_bodies.size()) ? m_bodies.at(place) : QString();
}

void ScriptBlocks::setBody(int place, const QString &text)
{
    if (place >= 1 && place < m_bodies.size())
        m_bodies[place] = text;
}

QString ScriptBlocks::toText() const
{
    QString out = m_bodies.at(0);
    if (!out.isEmpty())
        out += CrLf;
    for (int k = 1; k <= m_headers.size(); ++k) {
        out += m_headers.at(k - 1) + CrLf + CrLf;
        out += m_bodies.at(k) + CrLf;
        out += QStringLiteral("End Sub") + CrLf + CrLf;
        if (!m_textAfter.at(k).isEmpty())
            out += m_textAfter.at(k) + CrLf;
    }
    return out;
}

QStringList SplitScriptLines(const QString &text)
{
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();   // the line end of the last line opens no further line
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return lines;
}

ScriptBlocks ParseRequiredScript(const QString &text)
{
    ScriptBlocks blocks;
    for (const QString &line : SplitScriptLines(text))
        blocks.ParseScriptLine(line);
    return blocks;
}

QString ToFileLineEnds(const QString &editorText)
{
    QString text = editorText;
    text.replace(CrLf, QStringLiteral("\n"));
    text.replace(u'\n', CrLf);
    return text;
}

QString ToEditorLineEnds(const QString &fileText)
{
    QString text = fileText;
    text.replace(CrLf, QStringLiteral("\n"));
    return text;
}

QString ReadScriptFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return DecodeUtf8OrLatin1(file.readAll());
}

bool WriteScriptFile(const QString &path, const QString &text, QString *error)
{
    QSaveFile file(path);
    const bool written = OpenOwnerOnly(file, QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0
                         && file.commit();
    if (!written && error)
        *error = file.errorString();
    return written;
}

QString UserScriptText(const QString &userCode)
{
    return userCode + CrLf;
}

QString ProcedureName(const QString &header)
{
    const qsizetype open = header.indexOf(u'(');
    return (open < 0 ? header : header.left(open)).trimmed();
}

QString ScriptLineName(const QString &file, int fileLine, const ScriptBlocks &required)
{
    if (file.compare(QLatin1String("required.scp"), Qt::CaseInsensitive) == 0) {
        const ScriptBlocks::LinePlace place = required.placeOfLine(fileLine);
        if (place.place > 0 && place.place <= required.headers().size())
            return QStringLiteral("%1, %2, line %3")
                .arg(file, ProcedureName(required.headers().at(place.place - 1)))
                .arg(place.line);
    }
    return QStringLiteral("%1, line %2").arg(file).arg(fileLine);
}
