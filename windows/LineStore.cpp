#include "windows/LineStore.h"

#include <algorithm>

namespace {
bool IsAscii(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}
} // namespace

void LineStore::append(QStringView text, const QList<StyleRun> &runs, QRgb colour, int font, qint64 time, int column)
{
    if (m_end % BlockLines == 0) {
        if (!m_blocks.empty())
            m_blocks.back().text.squeeze();   // a full block keeps no spare room
        else
            m_firstBlock = m_end / BlockLines;
        m_blocks.emplace_back();
        m_blocks.back().records.reserve(BlockLines);
    }
    Block &block = m_blocks.back();
    block.records.push_back({quint32(block.text.size()), quint32(block.runs.size()), time, colour, quint16(font),
                             quint16(std::clamp<qsizetype>(column, 0, std::min<qsizetype>(text.size(), 0xFFFF)))});
    if (IsAscii(text)) {
        const qsizetype at = block.text.size();
        block.text.resize(at + text.size());
        char *out = block.text.data() + at;
        for (const QChar c : text)
            *out++ = char(c.unicode());
    } else {
        block.text.append(text.toUtf8());
    }
    block.runs.insert(block.runs.end(), runs.begin(), runs.end());
    ++m_end;
}

void LineStore::keepNewest(qint64 keep)
{
    if (size() <= keep)
        return;
    m_first = m_end - keep;
    while (!m_blocks.empty() && (m_firstBlock + 1) * BlockLines <= m_first) {
        m_blocks.pop_front();
        ++m_firstBlock;
    }
}

void LineStore::clear()
{
    // Numbers go on after the last one, from a fresh block, so that no number names two lines.
    m_blocks.clear();
    m_end = (m_end + BlockLines - 1) / BlockLines * BlockLines;
    m_first = m_end;
    m_firstBlock = m_end / BlockLines;
}

QByteArrayView LineStore::textOf(const Block &block, std::size_t slot)
{
    const quint32 start = block.records[slot].textStart;
    const quint32 stop = slot + 1 < block.records.size() ? block.records[slot + 1].textStart : quint32(block.text.size());
    return QByteArrayView(block.text.constData() + start, stop - start);
}

QString LineStore::text(qint64 number) const
{
    const Block &block = blockOf(number);
    return QString::fromUtf8(textOf(block, std::size_t(number % BlockLines)));
}

qsizetype LineStore::textBytes(qint64 number) const
{
    const Block &block = blockOf(number);
    return textOf(block, std::size_t(number % BlockLines)).size();
}

QRgb LineStore::colour(qint64 number) const
{
    return blockOf(number).records[std::size_t(number % BlockLines)].colour;
}

qint64 LineStore::time(qint64 number) const
{
    return blockOf(number).records[std::size_t(number % BlockLines)].time;
}

LineStore::Line LineStore::line(qint64 number) const
{
    const Block &block = blockOf(number);
    const std::size_t slot = std::size_t(number % BlockLines);
    const Record &record = block.records[slot];
    const std::size_t runEnd = slot + 1 < block.records.size() ? block.records[slot + 1].runStart : block.runs.size();
    Line line;
    line.text = QString::fromUtf8(textOf(block, slot));
    line.runs = QList<StyleRun>(block.runs.begin() + record.runStart, block.runs.begin() + runEnd);
    line.colour = record.colour;
    line.font = record.font;
    line.time = record.time;
    line.column = record.column;
    return line;
}
