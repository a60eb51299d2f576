#include "windows/LineStore.h"

#include <algorithm>

void LineStore::append(QStringView text, const QList<StyleRun> &runs, QRgb colour, int font, qint64 time, int column,
                       QRgb columnColour)
{
    if (m_end % BlockLines == 0) {
        if (!m_blocks.empty())
            seal(m_blocks.back());
        else
            m_firstBlock = m_end / BlockLines;
        m_blocks.emplace_back();
        m_blocks.back().records.reserve(BlockLines);
        // A flood's blocks are alike: room for what the last one held and a little more, so that
        // the text never grows on the way (the encoder asks for room for the worst case).
        m_blocks.back().text.reserve(m_textHint + m_textHint / 8);
        m_blocks.back().baseTime = time;
    }
    Block &block = m_blocks.back();
    const qint64 offset = time - block.baseTime;
    const quint32 timeOffset = offset >= 0 && offset < qint64(TimeElsewhere) ? quint32(offset) : TimeElsewhere;
    const quint16 lineColumn = quint16(std::clamp<qsizetype>(column, 0, std::min<qsizetype>(text.size(), 0xFFFF)));
    if (!lineColumn)
        columnColour = 0;
    const QStringView columnText = text.first(lineColumn);
    const quint16 styleAt = styleIndex(colour, font, columnColour, columnText);
    const quint16 slot = quint16(block.records.size());
    if (timeOffset == TimeElsewhere || styleAt == StyleElsewhere) {
        const Style own = styleAt != StyleElsewhere ? m_styles[styleAt] : Style{colour, font, columnColour, {}};
        block.exceptions.push_back({slot, time, own});
    }
    block.records.push_back({quint32(block.text.size()), timeOffset, styleAt, lineColumn});
    // Straight into the block as UTF-8 (ASCII, nearly every line, in a vectorised pass); the
    // column only when its style does not hold it.
    const QStringView stored = styleAt != StyleElsewhere ? text.sliced(lineColumn) : text;
    const qsizetype at = block.text.size();
    block.text.resize(at + m_encoder.requiredSpace(stored.size()));
    const char *end = m_encoder.appendToBuffer(block.text.data() + at, stored);
    block.text.truncate(end - block.text.constData());
    // A coloured column hides the runs that start inside it (see runsOf).
    auto kept = runs.begin();
    if (columnColour)
        kept = std::find_if(runs.begin(), runs.end(), [lineColumn](const StyleRun &run) { return run.start >= lineColumn; });
    if (kept != runs.end()) {
        block.runLines.push_back({slot, quint32(block.runs.size())});
        block.runs.insert(block.runs.end(), kept, runs.end());
    }
    ++m_end;
}

void LineStore::seal(Block &block)
{
    // A full block keeps no spare room.
    m_textHint = block.text.size();
    block.text.squeeze();
    block.runs.shrink_to_fit();
    block.runLines.shrink_to_fit();
    block.exceptions.shrink_to_fit();
}

quint16 LineStore::styleIndex(QRgb colour, int font, QRgb columnColour, QStringView column)
{
    // A flood's lines take turns in a few styles (one a nick): the recent ones are found without
    // making a style to look up.
    quint32 hash = colour ^ columnColour * 0x9E3779B1u ^ quint32(font) * 0x85EBCA6Bu;
    for (const QChar c : column)
        hash = (hash ^ c.unicode()) * 16777619u;
    quint16 &recent = m_recentStyles[hash >> 25];
    if (recent < m_styles.size()) {
        const Style &known = m_styles[recent];
        if (known.colour == colour && known.font == font && known.columnColour == columnColour && known.column == column)
            return recent;
    }
    Style style{colour, font, columnColour, column.toString()};
    const auto known = m_styleIndex.constFind(style);
    if (known != m_styleIndex.cend())
        return recent = known.value();
    if (m_styles.size() >= StyleElsewhere)
        return StyleElsewhere;
    recent = quint16(m_styles.size());
    m_styleIndex.insert(style, recent);
    m_styles.push_back(std::move(style));
    return recent;
}

const LineStore::Exception *LineStore::exceptionOf(const Block &block, std::size_t slot)
{
    const auto found = std::lower_bound(block.exceptions.begin(), block.exceptions.end(), slot,
                                        [](const Exception &e, std::size_t s) { return e.slot < s; });
    return found != block.exceptions.end() && found->slot == slot ? &*found : nullptr;
}

const LineStore::Style &LineStore::styleOf(const Block &block, std::size_t slot) const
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
    m_recentStyles.fill(0);
    m_textHint = 0;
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
    const std::size_t slot = std::size_t(number % BlockLines);
    return styleOf(block, slot).column + QString::fromUtf8(textOf(block, slot));
}

qsizetype LineStore::textBytes(qint64 number) const
{
    const Block &block = blockOf(number);
    const std::size_t slot = std::size_t(number % BlockLines);
    return styleOf(block, slot).column.size() + textOf(block, slot).size();
}

QRgb LineStore::colour(qint64 number) const
{
    return styleOf(blockOf(number), std::size_t(number % BlockLines)).colour;
}

qint64 LineStore::time(qint64 number) const
{
    return timeOf(blockOf(number), std::size_t(number % BlockLines));
}

QList<StyleRun> LineStore::runsOf(const Block &block, std::size_t slot, int column, QRgb columnColour)
{
    QList<StyleRun> runs;
    const auto found = std::lower_bound(block.runLines.begin(), block.runLines.end(), slot,
                                        [](const RunsOf &r, std::size_t s) { return r.slot < s; });
    const bool own = found != block.runLines.end() && found->slot == slot;
    const std::size_t start = own ? found->start : 0;
    const std::size_t stop = !own ? 0 : found + 1 != block.runLines.end() ? found[1].start : block.runs.size();
    // The column in its colour, then the text's own runs (a plain one where they start later).
    if (columnColour) {
        runs.reserve(qsizetype(stop - start) + 2);
        runs.append(StyleRun{0, columnColour, 0, 0});
        if (start == stop || block.runs[start].start > column)
            runs.append(StyleRun{column, 0, 0, 0});
    }
    for (std::size_t i = start; i < stop; ++i)
        runs.append(block.runs[i]);
    return runs;
}

LineStore::Line LineStore::line(qint64 number) const
{
    const Block &block = blockOf(number);
    const std::size_t slot = std::size_t(number % BlockLines);
    const Record &record = block.records[slot];
    const Style &style = styleOf(block, slot);
    Line line;
    line.text = style.column + QString::fromUtf8(textOf(block, slot));
    line.runs = runsOf(block, slot, record.column, style.columnColour);
    line.colour = style.colour;
    line.font = style.font;
    line.time = timeOf(block, slot);
    line.column = record.column;
    return line;
}
