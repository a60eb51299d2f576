#include "windows/RichTextView.h"

#include "text/NickColour.h"
#include "text/TextLinks.h"
#include "windows/Appearance.h"
#include "windows/OutputFindBar.h"
#include "windows/RichTextViewLayout.h"

#include <QDateTime>
#include <QFontDatabase>
#include <QPainter>
#include <QScrollBar>

#include <optional>

namespace {
// How far the lines of `before` moved to be where they are in `now` (both bottom-anchored
// placements of consecutive lines), when the lines of both are where they were apart from that
// and new lines came only below; nothing when more changed.
template<typename Placement>
std::optional<int> MovedBy(const std::vector<Placement> &before, const std::vector<Placement> &now, int height)
{
    if (before.empty() || now.empty() || before.back().top + before.back().height != height
        || now.back().top + now.back().height != height || now.back().line < before.back().line
        || now.front().line < before.front().line || now.front().line > before.back().line)
        return std::nullopt;
    const std::size_t from = std::size_t(now.front().line - before.front().line);
    const int moved = now.front().top - before[from].top;
    for (std::size_t i = from; i < before.size(); ++i) {
        const auto &was = before[i];
        const auto &is = now[i - from];
        if (is.top - was.top != moved || is.height != was.height)
            return std::nullopt;
    }
    return moved;
}

// Lines wait at most this long (about one screen frame) before the scroll bar and the screen
// follow them: a flood costs one layout and one paint of the visible page per frame.
constexpr int UpdateDelayMs = 15;
// While more than a page of lines comes between two frames (a flood, which no one reads line
// by line), frames come half as often, and the time goes to taking the lines in.
constexpr int FloodUpdateDelayMs = 30;
// Space between the view's edges and its text.
constexpr int Padding = 3;
} // namespace

RichTextView::RichTextView(const QString &objectName, QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(objectName);
    setBackground(palette().color(QPalette::Base));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setMouseTracking(true);   // the hand over links
    viewport()->setAutoFillBackground(false);
    // Every paint fills what it paints: the screen can be moved in place (see showAppended).
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    m_updateTimer.setSingleShot(true);
    connect(&m_updateTimer, &QTimer::timeout, this, &RichTextView::showAppended);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_updatingRange)
            m_follow = value >= verticalScrollBar()->maximum();
    });
    updateScrollRange();
}

RichTextView::~RichTextView() = default;

QFont RichTextView::textFont(const QString &name, int size, bool bold)
{
    QFont font;
    font.setFamilies(name.isEmpty() ? QStringList() : QStringList{name});
    font.setPointSize(size > 0 ? size : 10);
    font.setBold(bold);
    return font;
}

int RichTextView::fontIndex(const LineStyle &style)
{
    if (m_lastFont.index >= 0 && m_lastFont.size == style.fontSize && m_lastFont.bold == style.bold
        && m_lastFont.name == style.fontName)
        return m_lastFont.index;
    m_lastFont = {style.fontName, style.fontSize, style.bold, lookUpFont(style)};
    return m_lastFont.index;
}

int RichTextView::lookUpFont(const LineStyle &style)
{
    const QFont wanted = textFont(style.fontName, style.fontSize, style.bold);
    // The newest font first: it is nearly always the one asked for.
    for (int i = int(m_fonts.size()) - 1; i >= 0; --i) {
        const QFont &font = m_fonts[i];
        if (font.pointSize() == wanted.pointSize() && font.bold() == wanted.bold() && font.families() == wanted.families())
            return i;
    }
    m_fonts.append(wanted);
    return int(m_fonts.size()) - 1;
}

void RichTextView::setTextFont(const QString &name, int size, bool bold)
{
    // Every line was written in the font of the settings of its time: all take the new one.
    const QFont font = textFont(name, size, bold);
    for (QFont &lineFont : m_fonts)
        lineFont = font;
    m_lastFont = {};
    invalidateLayouts();
    updateScrollRange();
}

void RichTextView::setTimeStampFormat(const QString &format)
{
    if (format == m_stampFormat)
        return;
    m_stampFormat = format;
    m_stampSecond = -1;
    invalidateLayouts();
}

void RichTextView::setScrollback(int lines)
{
    m_scrollback = std::max(0, lines);
    if (dropBeyondScrollback())
        flush();
}

bool RichTextView::dropBeyondScrollback()
{
    if (m_scrollback == 0 || m_lines.size() <= m_scrollback)
        return false;
    const qint64 before = m_lines.first();
    m_lines.keepNewest(m_scrollback);
    m_droppedSinceUpdate += m_lines.first() - before;
    m_firstScreenEnd = -1;
    return true;
}

void RichTextView::applyOptions(const LineStyle &style)
{
    setTimeStampFormat(style.timestampFormat);
    m_scrollback = std::max(0, style.scrollbackLines);
}

void RichTextView::appendStyledLine(const QString &text, const LineStyle &style)
{
    applyOptions(style);
    const int font = fontIndex(style);
    const QRgb colour = style.colour.rgb();
    const qint64 time = style.time != 0 ? style.time : QDateTime::currentMSecsSinceEpoch();
    // The nick column belongs to the first line of the text.
    const int column = style.nickColumn > 0 && style.nickColumn < text.size() ? style.nickColumn : 0;
    const QRgb columnColour =
        column && !style.columnNick.isEmpty() ? NickColour(style.columnNick, m_darkBackground).rgba() : 0;
    if (IsPlainText(text)) {
        // Nearly every line: no codes, no breaks. It goes to the store as it is, without a copy.
        m_lines.append(text, {}, colour, font, time, column, columnColour);
    } else {
        const QStringView columnText = QStringView(text).first(column);
        bool first = true;
        auto add = [&](QStringView piece) {
            const FormattedText formatted = style.stripCodes ? FormattedText{StripFormatting(piece), {}} : ParseFormatting(piece);
            // A column whose text the codes changed is no column.
            const int lineColumn = first && column && QStringView(formatted.text).startsWith(columnText) ? column : 0;
            m_lines.append(formatted.text, formatted.runs, colour, font, time, lineColumn, columnColour);
            first = false;
        };
        QStringView rest(text);
        while (true) {
            qsizetype at = 0;
            while (at < rest.size() && rest[at] != u'\r' && rest[at] != u'\n')
                ++at;
            add(rest.first(at));
            if (at == rest.size())
                break;
            at += rest.sliced(at).startsWith(u"\r\n") ? 2 : 1;
            rest = rest.sliced(at);
        }
    }
    dropBeyondScrollback();
    scheduleUpdate();
}

void RichTextView::markAllRead()
{
    m_markerLine = m_lines.end();
    viewport()->update();
}

void RichTextView::clearLines()
{
    m_markerLine = -1;
    m_lines.clear();
    m_cache.clear();
    m_placed.clear();
    m_firstScreenEnd = -1;
    m_droppedSinceUpdate = 0;
    m_anchor = m_cursor = TextPos();
    m_selecting = false;
    m_match = Match();
    m_follow = true;
    updateScrollRange();
    viewport()->update();
}

void RichTextView::scheduleUpdate()
{
    if (!m_updateTimer.isActive())
        m_updateTimer.start(m_flooding ? FloodUpdateDelayMs : UpdateDelayMs);
}

void RichTextView::flush()
{
    m_updateTimer.stop();
    updateScrollRange();
    viewport()->update();
}

void RichTextView::showAppended()
{
    // Only what changed is painted: nothing while the user reads older lines (the scroll bar
    // alone moves), and at the end the lines painted last move up by the new ones' height,
    // so that only those are drawn.
    const std::vector<Placed> before = m_placed;
    m_flooding = !before.empty() && m_lines.end() - m_shownEnd > qint64(before.size());
    m_shownEnd = m_lines.end();
    updateScrollRange();
    if (!viewport()->isVisible() || before.empty()) {
        viewport()->update();
        return;
    }
    const std::vector<Placed> now = placeLines();
    const std::optional<int> moved = MovedBy(before, now, viewport()->height());
    const bool markerCame = m_markerLine > before.back().line && m_markerLine <= now.back().line;
    if (moved && *moved == 0 && now.front().line == before.front().line && now.back().line == before.back().line)
        return;
    if (moved && *moved < 0 && !markerCame) {
        viewport()->scroll(0, *moved, viewport()->rect());
        m_placed = now;   // what the screen shows once the new lines' strip is painted
    } else {
        viewport()->update();
    }
}

QString RichTextView::lineText(int index) const
{
    return m_lines.text(m_lines.first() + index);
}

QColor RichTextView::lineColour(int index) const
{
    return QColor(m_lines.colour(m_lines.first() + index));
}

QFont RichTextView::lineFont(int index) const
{
    return m_fonts.value(m_lines.line(m_lines.first() + index).font);
}

QString RichTextView::shownText(int index) const
{
    return shownTextOf(m_lines.first() + index);
}

QString RichTextView::allText() const
{
    QString all;
    for (qint64 n = m_lines.first(); n < m_lines.end(); ++n) {
        if (n != m_lines.first())
            all += u'\n';
        all += m_lines.text(n);
    }
    return all;
}

QString RichTextView::stampOf(qint64 time) const
{
    if (m_stampFormat.isEmpty())
        return {};
    // Lines come in bursts within one second: make each second's text once.
    const qint64 second = time / 1000;
    if (second != m_stampSecond || m_stampFormat.contains(u'z')) {
        m_stampSecond = second;
        m_stampText = QDateTime::fromMSecsSinceEpoch(time).toString(m_stampFormat) + u' ';
    }
    return m_stampText;
}

QString RichTextView::shownTextOf(qint64 line) const
{
    return stampOf(m_lines.time(line)) + m_lines.text(line);
}

void RichTextView::setBackgroundColour(const QColor &colour)
{
    // The default white follows the palette: a dark desktop or scheme gives a dark view.
    m_followsPalette = IsDefaultBackground(colour);
    if (m_followsPalette) {
        setBackground(palette().color(QPalette::Base));
        invalidateLayouts();
        return;
    }
    setBackground(colour);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, colour);
    pal.setColor(QPalette::Window, colour);   // the right margin's strip
    setPalette(pal);
    viewport()->update();
}

void RichTextView::setBackground(const QColor &colour)
{
    m_background = colour;
    m_darkBackground = colour.lightness() < 128;
}

void RichTextView::setRightTextMargin(int pixels)
{
    setViewportMargins(0, 0, std::max(0, pixels), 0);
}

int RichTextView::textWidth() const
{
    return std::max(1, viewport()->width() - 2 * Padding);
}

void RichTextView::invalidateLayouts()
{
    m_cache.clear();
    m_columnWidths.clear();
    m_firstScreenEnd = -1;
    viewport()->update();
}

LaidLine &RichTextView::laid(qint64 line)
{
    if (m_cacheWidth != textWidth()) {
        m_cache.clear();
        m_cacheWidth = textWidth();
    }
    std::unique_ptr<LaidLine> &entry = m_cache[line];
    if (!entry) {
        const LineStore::Line stored = m_lines.line(line);
        const QString stamp = stampOf(stored.time);
        entry = std::make_unique<LaidLine>();
        const QFont font = m_fonts.value(stored.font);
        LayOutLine(*entry, stamp, stored, font, m_background, m_cacheWidth, stored.column ? columnWidth(stored.font) : 0);
    }
    entry->used = true;
    return *entry;
}

int RichTextView::columnWidth(int font)
{
    if (font < 0 || font >= m_fonts.size())
        return NickColumnWidth(QFont());
    m_columnWidths.resize(m_fonts.size(), -1);
    int &width = m_columnWidths[std::size_t(font)];
    if (width < 0)
        width = NickColumnWidth(m_fonts[font]);
    return width;
}

void RichTextView::trimCache()
{
    // Keeps what the last paint used and drops the rest once the cache holds a few screens.
    const std::size_t limit = 3 * m_placed.size() + 64;
    if (m_cache.size() > limit) {
        for (auto it = m_cache.begin(); it != m_cache.end();)
            it = it->second->used ? std::next(it) : m_cache.erase(it);
    }
    for (auto &entry : m_cache)
        entry.second->used = false;
}

int RichTextView::firstScreenEnd()
{
    if (m_firstScreenEnd < 0) {
        int y = 0;
        qint64 n = m_lines.first();
        while (n < m_lines.end() && y + laid(n).height <= viewport()->height()) {
            y += laid(n).height;
            ++n;
        }
        // While every line fits, the next one may fit too: ask again next time.
        if (n < m_lines.end())
            m_firstScreenEnd = int(n - m_lines.first());
        return int(n - m_lines.first());
    }
    return m_firstScreenEnd;
}

void RichTextView::updateScrollRange()
{
    QScrollBar *bar = verticalScrollBar();
    m_updatingRange = true;
    const int value = bar->value() - int(std::min<qint64>(m_droppedSinceUpdate, bar->value()));
    m_droppedSinceUpdate = 0;
    // While the first screen is not full the oldest lines are shown from the top: the lowest
    // value is the last of those lines, so that every step of the bar moves the text.
    const int last = std::max(0, int(m_lines.size()) - 1);
    const int minimum = std::clamp(firstScreenEnd() - 1, 0, last);
    bar->setRange(minimum, last);
    bar->setPageStep(std::max(1, int(m_placed.size()) - 1));
    bar->setSingleStep(1);
    bar->setValue(m_follow ? last : value);
    m_updatingRange = false;
    m_follow = bar->value() >= bar->maximum();
}

std::vector<RichTextView::Placed> RichTextView::placeLines()
{
    std::vector<Placed> placed;
    if (m_lines.size() == 0)
        return placed;
    const int height = viewport()->height();
    const QScrollBar *bar = verticalScrollBar();
    if (bar->value() <= bar->minimum()) {
        int y = 0;
        for (qint64 n = m_lines.first(); n < m_lines.end() && y < height; ++n) {
            const int h = laid(n).height;
            placed.push_back({n, y, h});
            y += h;
        }
        return placed;
    }
    int y = height;
    for (qint64 n = m_lines.first() + bar->value(); n >= m_lines.first() && y > 0; --n) {
        const int h = laid(n).height;
        y -= h;
        placed.push_back({n, y, h});
    }
    std::reverse(placed.begin(), placed.end());
    return placed;
}

const std::vector<RichTextView::Placed> &RichTextView::placed()
{
    if (!m_placed.empty() && !m_lines.contains(m_placed.front().line))
        m_placed = placeLines();
    return m_placed;
}

void RichTextView::paintEvent(QPaintEvent *event)
{
    // A view on the palette's background follows a new palette (a scheme applied).
    if (m_followsPalette && palette().color(QPalette::Base) != m_background) {
        setBackground(palette().color(QPalette::Base));
        m_cache.clear();
    }
    QPainter painter(viewport());
    const QRect area = event->rect();
    painter.fillRect(area, m_background);
    m_placed = placeLines();
    for (const Placed &place : m_placed) {
        if (place.top >= area.bottom() + 1 || place.top + place.height <= area.top())
            continue;   // outside what is painted (the screen moved and kept it)
        LaidLine &line = laid(place.line);
        painter.setPen(ReadableColour(QColor(m_lines.colour(place.line)), m_background, palette().color(QPalette::Text)));
        line.layout.draw(&painter, QPointF(Padding, place.top), highlights(place.line, line));
    }
    // The marker over the first line that came after the user last left the window.
    if (m_markerLine > m_lines.first() && m_lines.contains(m_markerLine)) {
        for (const Placed &place : m_placed) {
            if (place.line != m_markerLine)
                continue;
            QColor marker = palette().color(QPalette::Highlight);
            marker.setAlpha(200);
            painter.fillRect(QRect(0, place.top - 1, viewport()->width(), 2), marker);
        }
    }
    trimCache();
}

void RichTextView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    m_firstScreenEnd = -1;
    if (m_findBar)
        PlaceFindBar(m_findBar, viewport()->geometry());
    // Bottom-anchored: a view that follows the end still shows the newest line.
    updateScrollRange();
}

void RichTextView::scrollContentsBy(int, int)
{
    if (!m_updatingRange)   // who brings the range up to date paints what it changed
        viewport()->update();
}

void RichTextView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange
        || event->type() == QEvent::PaletteChange)
        invalidateLayouts();
}

void RichTextView::hideEvent(QHideEvent *event)
{
    QAbstractScrollArea::hideEvent(event);
    // A hidden view keeps no layouts (a few hundred kB): of a session's many windows only a few
    // show at a time, and a screen is laid out again in a few milliseconds.
    m_cache.clear();
}

void RichTextView::showLine(qint64 line)
{
    flush();
    m_placed = placeLines();   // the screen as it is now, not as last painted
    for (const Placed &place : m_placed)
        if (place.line == line && place.top >= 0 && place.top + place.height <= viewport()->height())
            return;
    // The line goes to the middle of the screen.
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(int(line - m_lines.first()) + bar->pageStep() / 2);
    m_follow = bar->value() >= bar->maximum();
    m_placed = placeLines();
    viewport()->update();
}
