#pragma once

#include "text/IrcFormatting.h"

#include <QByteArray>
#include <QHash>
#include <QRgb>
#include <QString>
#include <QStringEncoder>

#include <array>
#include <deque>
#include <vector>

// The lines of an output view, kept compactly: each line's text (UTF-8), its style runs, its
// colour, its font (an index the view gives out), its time and its nick column with the column's
// colour, nothing more. Lines are numbered from 0 in the order they were added; a number stays
// with its line when older lines are dropped.
class LineStore
{
public:
    struct Line
    {
        QString text;
        QList<StyleRun> runs;
        QRgb colour = 0;
        int font = 0;
        qint64 time = 0;   // milliseconds since the epoch
        int column = 0;    // characters of the text that make its nick column (0: none)
    };

    // `runs` are the text's own. A `columnColour` (0: none) draws the nick column in that colour:
    // line() then gives the column a run of its own before the text's runs from the column on.
    // A flood line (plain text in a coloured column) keeps no run at all.
    void append(QStringView text, const QList<StyleRun> &runs, QRgb colour, int font, qint64 time, int column = 0,
                QRgb columnColour = 0);
    // Drops the oldest lines until at most `keep` are left.
    void keepNewest(qint64 keep);
    void clear();

    qint64 first() const { return m_first; }     // number of the oldest line kept
    qint64 end() const { return m_end; }         // one past the newest
    qint64 size() const { return m_end - m_first; }
    bool contains(qint64 number) const { return number >= m_first && number < m_end; }

    Line line(qint64 number) const;
    QString text(qint64 number) const;
    QRgb colour(qint64 number) const;
    qint64 time(qint64 number) const;
    // The text's length in UTF-8 bytes: never less than its length in QChars.
    qsizetype textBytes(qint64 number) const;

private:
    static constexpr int BlockLines = 256;
    // 12 bytes a line besides its text. The time is kept as milliseconds after the block's first
    // line; the colour, font, nick column colour and nick column text together as an index into
    // the store's styles (a view has few: a channel's nicks, each in its colour), so that a
    // line's text in its block is only what comes after its column. A line whose time or style
    // does not fit (a block spanning weeks, a clock set back, more styles than an index holds)
    // keeps them in its block's exceptions instead, its column then in its text. Only the lines
    // with runs of their own note where those start.
    static constexpr quint32 TimeElsewhere = 0xFFFFFFFF;
    static constexpr quint16 StyleElsewhere = 0xFFFF;
    struct Record
    {
        quint32 textStart;
        quint32 timeOffset;
        quint16 style;
        quint16 column;   // the nick column's length in characters
    };
    static_assert(sizeof(Record) == 12);
    struct Style
    {
        QRgb colour;
        int font;
        QRgb columnColour;
        QString column;   // empty: none, or the line's text holds it
        friend bool operator==(const Style &, const Style &) = default;
        friend size_t qHash(const Style &style, size_t seed = 0)
        {
            return qHashMulti(seed, style.colour, style.font, style.columnColour, style.column);
        }
    };
    struct RunsOf
    {
        quint16 slot;
        quint32 start;   // into the block's runs; they go on to the next line's start
    };
    struct Exception
    {
        quint16 slot;
        qint64 time;
        Style style;
    };
    struct Block
    {
        std::vector<Record> records;
        QByteArray text;
        std::vector<StyleRun> runs;
        std::vector<RunsOf> runLines;        // in slot order
        qint64 baseTime = 0;
        std::vector<Exception> exceptions;   // in slot order
    };
    // The index of a style (StyleElsewhere when the index is full); `column` its column's text.
    quint16 styleIndex(QRgb colour, int font, QRgb columnColour, QStringView column);
    static const Exception *exceptionOf(const Block &block, std::size_t slot);
    const Style &styleOf(const Block &block, std::size_t slot) const;
    static qint64 timeOf(const Block &block, std::size_t slot);
    const Block &blockOf(qint64 number) const { return m_blocks[std::size_t(number / BlockLines - m_firstBlock)]; }
    static QByteArrayView textOf(const Block &block, std::size_t slot);
    static QList<StyleRun> runsOf(const Block &block, std::size_t slot, int column, QRgb columnColour);
    void seal(Block &block);

    std::deque<Block> m_blocks;
    std::vector<Style> m_styles;   // the distinct styles, in the order first seen
    QHash<Style, quint16> m_styleIndex;
    std::array<quint16, 128> m_recentStyles {};   // indexes of styles met lately, by a hash of the style
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    qsizetype m_textHint = 0;   // the text bytes of the last full block: what the next one reserves
    qint64 m_firstBlock = 0;   // block number of m_blocks.front()
    qint64 m_first = 0;
    qint64 m_end = 0;
};
