#include "windows/LineStore.h"

#include <algorithm>

void LineStore::append(QStringView text, const QList<StyleRun> &runs, QRgb colour, int font, qint64 time, int column)
{
    if (m_end % BlockLines == 0) {
        if (!m_blocks.empty())
            m_blocks.back().text.squeeze();   // a full block keeps no spare room
        else
            m_firstBlock = m_end / BlockLines;
        m_blocks.emplace_back();
        m_blocks.back().records.reserve(BlockLines);
        m_blocks.back().baseTime = time;
    }
    Block &block = m_blocks.back();
    const qint64 offset = time - block.baseTime;
    const quint32 timeOffset = offset >= 0 && offset < qint64(TimeElsewhere) ? quint32(offset) : TimeElsewhere;
    const Style style{colour, font};
    const quint16 styleAt = styleIndex(style);
    if (timeOffset == TimeElsewhere || styleAt == StyleElsewhere)
        block.exceptions.push_back({quint16(block.records.size()), time, style});
    block.records.push_back({quint32(block.text.size()), quint32(block.runs.size()), timeOffset, styleAt,
                             quint16(std::clamp<qsizetype>(column, 0, std::min<qsizetype>(text.size(), 0xFFFF)))});
    // ASCII (nearly every line) is copied and checked in one pass; other text is put back as UTF-8.
    const qsizetype at = block.text.size();
    block.text.resize(at + text.size());
    char *out = block.text.data() + at;
    char16_t seen = 0;
    for (const QChar c : text) {
        seen |= c.unicode();
        *out++ = char(c.unicode());
    }
    if (seen >= 0x80) {
        block.text.truncate(at);
        block.text.append(text.toUtf8());
    }
    block.runs.insert(block.runs.end(), runs.begin(), runs.end());
    ++m_end;
}

quint16 LineStore::styleIndex(Style style)
{
    if (!m_styles.empty() && m_styles[m_lastStyle].colour == style.colour && m_styles[m_lastStyle].font == style.font)
        return m_lastStyle;
    const quint64 key = quint64(quint32(style.font)) << 32 | style.colour;
    const auto known = m_styleIndex.constFind(key);
    if (known != m_styleIndex.cend())
        return m_lastStyle = known.value();
    if (m_styles.size() >= StyleElsewhere)
        return StyleElsewhere;
    m_lastStyle = quint16(m_styles.size());
    m_styles.push_back(style);
    m_styleIndex.insert(key, m_lastStyle);
    return m_lastStyle;
}

const LineStore::Exception *LineStore::exceptionOf(const Block &block, std::size_t slot)
{
    const auto found = std::lower_bound(block.exceptions.begin(), block.exceptions.end(), slot,
                                        [](const Exception &e, std::size_t s) { return e.slot < s; });
    return found != block.exceptions.end() && found->slot == slot ? &*found : nullptr;
}

LineStore::Style LineStore::styleOf(const Block &block, std::size_t slot) const
{
    const quint16 index = block.records[slot].style;
    return index == StyleElsewhere ? exceptionOf(block, slot)->style : m_styles[index];
}

qint64 LineStore::timeOf(const Block &block, std::size_t slot)
{
    const quint32 offset = block.records[slot].timeOffset;
    return offset == TimeElsewhere ? exceptionOf(block, slot)->time : block.baseTime + offset;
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
    m_styles.clear();
    m_styleIndex.clear();
    m_lastStyle = 0;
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
    return styleOf(blockOf(number), std::size_t(number % BlockLines)).colour;
}

qint64 LineStore::time(qint64 number) const
{
    return timeOf(blockOf(number), std::size_t(number % BlockLines));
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
    const Style style = styleOf(block, slot);
    line.colour = style.colour;
    line.font = style.font;
    line.time = timeOf(block, slot);
    line.column = record.column;
    return line;
}
