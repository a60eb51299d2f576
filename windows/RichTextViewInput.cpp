// The output view's mouse, keys, selection, copy, links and find bar.
#include "windows/RichTextView.h"

#include "text/TextLinks.h"
#include "windows/OutputFindBar.h"
#include "windows/RichTextViewLayout.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QShortcut>
#include <QUrl>

#include <limits>

namespace {
constexpr int Padding = 3;   // as the view draws its text
constexpr int WholeLine = std::numeric_limits<int>::max();   // a backward search from a line's end
} // namespace

std::pair<RichTextView::TextPos, RichTextView::TextPos> RichTextView::orderedSelection() const
{
    return m_anchor < m_cursor ? std::pair(m_anchor, m_cursor) : std::pair(m_cursor, m_anchor);
}

bool RichTextView::hasSelection() const
{
    return m_anchor.line >= 0 && m_anchor != m_cursor && m_cursor.line >= m_lines.first();
}

void RichTextView::clearSelection()
{
    m_anchor = m_cursor = TextPos();
    viewport()->update();
}

void RichTextView::selectAll()
{
    if (m_lines.size() == 0)
        return;
    m_anchor = {m_lines.first(), 0};
    m_cursor = {m_lines.end() - 1, int(shownTextOf(m_lines.end() - 1).size())};
    viewport()->update();
    offerPrimarySelection();
}

qint64 RichTextView::selectionSize() const
{
    if (!hasSelection())
        return 0;
    auto [from, to] = orderedSelection();
    from.line = std::max(from.line, m_lines.first());
    const qsizetype stampSize = stampOf(m_lines.time(from.line)).size();
    qint64 size = 0;
    for (qint64 n = from.line; n <= to.line; ++n)
        size += stampSize + m_lines.textBytes(n) + 1;
    return size;
}

QString RichTextView::selectedText() const
{
    if (!hasSelection())
        return {};
    auto [from, to] = orderedSelection();
    if (from.line < m_lines.first())
        from = {m_lines.first(), 0};
    // One string, sized once, each line's stamp and text appended in place: a copy of many lines
    // costs the text itself and no more.
    QString text;
    text.reserve(selectionSize());
    for (qint64 n = from.line; n <= to.line; ++n) {
        const QString stamp = stampOf(m_lines.time(n));
        const QString line = m_lines.text(n);
        const qsizetype shownSize = stamp.size() + line.size();
        const qsizetype start = std::min<qsizetype>(n == from.line ? from.column : 0, shownSize);
        const qsizetype end = std::max(start, std::min<qsizetype>(n == to.line ? to.column : shownSize, shownSize));
        if (start < stamp.size())
            text += QStringView(stamp).sliced(start, std::min(end, stamp.size()) - start);
        if (end > stamp.size()) {
            const qsizetype textStart = std::max(start, stamp.size()) - stamp.size();
            text += QStringView(line).sliced(textStart, end - stamp.size() - textStart);
        }
        if (n != to.line)
            text += u'\n';
    }
    return text;
}

void RichTextView::copy()
{
    if (!hasSelection())
        return;
    const qint64 size = selectionSize();
    if (size > LargeCopyChars) {
        const bool go = m_copyQuestion
                            ? m_copyQuestion(size)
                            : QMessageBox::question(this, tr("Copy"),
                                                    tr("The selection holds about %1 MB of text. Copy all of it to "
                                                       "the clipboard?")
                                                        .arg((size + 500000) / 1000000))
                                  == QMessageBox::Yes;
        if (!go)
            return;
    }
    QGuiApplication::clipboard()->setText(selectedText());
}

void RichTextView::offerPrimarySelection()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // A huge selection is not handed over on every drag: Copy asks about it instead.
    if (clipboard->supportsSelection() && hasSelection() && selectionSize() <= LargeCopyChars)
        clipboard->setText(selectedText(), QClipboard::Selection);
}

QList<QTextLayout::FormatRange> RichTextView::highlights(qint64 line, const LaidLine &laid) const
{
    QList<QTextLayout::FormatRange> ranges;
    const QString &shown = laid.layout.text();
    if (m_findBar && m_findBar->isVisible() && !m_findBar->term().isEmpty()) {
        const QString term = m_findBar->term();
        QTextCharFormat found;
        found.setBackground(QColor(255, 236, 120));
        found.setForeground(Qt::black);
        for (qsizetype at = shown.indexOf(term, laid.stampLength, Qt::CaseInsensitive); at >= 0;
             at = shown.indexOf(term, at + term.size(), Qt::CaseInsensitive))
            ranges.append({int(at), int(term.size()), found});
        if (m_match.line == line) {
            QTextCharFormat current = found;
            current.setBackground(QColor(255, 150, 50));
            ranges.append({laid.stampLength + m_match.start, m_match.length, current});
        }
    }
    if (hasSelection()) {
        const auto [from, to] = orderedSelection();
        if (line >= from.line && line <= to.line) {
            const int start = line == from.line ? from.column : 0;
            const int end = line == to.line ? to.column : int(shown.size()) + 1;
            QTextCharFormat selected;
            selected.setBackground(palette().highlight());
            selected.setForeground(palette().highlightedText());
            ranges.append({start, end - start, selected});
        }
    }
    return ranges;
}

RichTextView::TextPos RichTextView::positionAt(const QPoint &point, bool *onText)
{
    if (onText)
        *onText = false;
    const std::vector<Placed> &shown = placed();
    if (shown.empty())
        return {};
    if (point.y() < shown.front().top)
        return {shown.front().line, 0};
    for (const Placed &place : shown) {
        if (point.y() >= place.top + place.height)
            continue;
        const QTextLayout &layout = laid(place.line).layout;
        const QPointF local(point.x() - Padding, point.y() - place.top);
        for (int i = 0; i < layout.lineCount(); ++i) {
            QTextLine line = layout.lineAt(i);
            if (local.y() < line.y() + line.height() || i + 1 == layout.lineCount()) {
                // Stamp, nick column and text share the first row: the one under the point.
                for (int j = i + 1; j < layout.lineCount() && layout.lineAt(j).y() == line.y(); ++j)
                    if (layout.lineAt(j).x() <= local.x())
                        line = layout.lineAt(j);
                if (onText)
                    *onText = local.x() >= line.x() && local.x() < line.x() + line.naturalTextWidth();
                return {place.line, line.xToCursor(local.x())};
            }
        }
    }
    const Placed &last = shown.back();
    return {last.line, int(laid(last.line).layout.text().size())};
}

const TextLink *RichTextView::linkAt(const QPoint &point)
{
    bool onText = false;
    const TextPos pos = positionAt(point, &onText);
    if (!onText || !m_lines.contains(pos.line))
        return nullptr;
    for (const TextLink &link : laid(pos.line).links)
        if (pos.column >= link.start && pos.column < link.start + link.length)
            return &link;
    return nullptr;
}

void RichTextView::activateLink(qint64 line, const TextLink &link)
{
    const QString text = laid(line).layout.text().mid(link.start, link.length);
    if (link.kind == TextLink::Channel) {
        Q_EMIT channelActivated(text);
        return;
    }
    const QUrl url(LinkTarget(text), QUrl::StrictMode);
    if (url.isValid() && IsLinkScheme(url.scheme()))
        QDesktopServices::openUrl(url);
}

void RichTextView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    const QPoint point = event->position().toPoint();
    m_pressPoint = point;
    const TextPos pos = positionAt(point);
    if (!(event->modifiers() & Qt::ShiftModifier) || m_anchor.line < 0)
        m_anchor = pos;
    m_cursor = pos;
    m_selecting = true;
    viewport()->update();
}

void RichTextView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (!m_selecting) {
        viewport()->setCursor(linkAt(point) ? Qt::PointingHandCursor : Qt::IBeamCursor);
        return;
    }
    // Dragging past the top or bottom edge scrolls on.
    QScrollBar *bar = verticalScrollBar();
    if (point.y() < 0)
        bar->setValue(bar->value() - 1);
    else if (point.y() > viewport()->height())
        bar->setValue(bar->value() + 1);
    if (point.y() < 0 || point.y() > viewport()->height())
        m_placed = placeLines();
    m_cursor = positionAt(point);
    viewport()->update();
}

void RichTextView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_selecting)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    m_selecting = false;
    const QPoint point = event->position().toPoint();
    if ((point - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
        offerPrimarySelection();
        return;
    }
    // A click, not a drag: no selection, and a link under it opens.
    clearSelection();
    if (const TextLink *link = linkAt(point))
        activateLink(positionAt(point).line, *link);
}

void RichTextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const TextPos pos = positionAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !m_lines.contains(pos.line))
        return;
    // The word under the mouse: everything between blanks.
    const QString shown = laid(pos.line).layout.text();
    int start = std::min(pos.column, int(shown.size()));
    int end = start;
    while (start > 0 && !shown[start - 1].isSpace())
        --start;
    while (end < shown.size() && !shown[end].isSpace())
        ++end;
    m_anchor = {pos.line, start};
    m_cursor = {pos.line, end};
    m_selecting = false;
    viewport()->update();
    offerPrimarySelection();
}

void RichTextView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy))
        copy();
    else if (event->matches(QKeySequence::SelectAll))
        selectAll();
    else if (event->matches(QKeySequence::Find))
        openFindBar();
    else if (event->key() == Qt::Key_Home)   // the oldest line; End goes back to following the end
        verticalScrollBar()->setValue(verticalScrollBar()->minimum());
    else if (event->key() == Qt::Key_End)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    else
        QAbstractScrollArea::keyPressEvent(event);
}

QString RichTextView::nickAt(const QPoint &point)
{
    bool onText = false;
    const TextPos pos = positionAt(point, &onText);
    if (!m_isNick || !onText || !m_lines.contains(pos.line))
        return {};
    const QString shown = laid(pos.line).layout.text();
    int start = std::min(pos.column, int(shown.size()));
    int end = start;
    while (start > 0 && !shown[start - 1].isSpace())
        --start;
    while (end < shown.size() && !shown[end].isSpace())
        ++end;
    // Nicks may hold "[]{}|^`_-\\", so the word as it stands is tried first.
    QStringView word = QStringView(shown).sliced(start, end - start);
    static const QString leading = QStringLiteral("<(\"'*@+%~&");
    static const QString trailing = QStringLiteral(">):,;.!?\"'");
    while (!word.isEmpty()) {
        if (m_isNick(word.toString()))
            return word.toString();
        if (leading.contains(word.front()))
            word = word.sliced(1);
        else if (trailing.contains(word.back()))
            word.chop(1);
        else
            break;
    }
    return {};
}

void RichTextView::contextMenuEvent(QContextMenuEvent *event)
{
    if (event->reason() == QContextMenuEvent::Mouse) {
        if (const QString nick = nickAt(viewport()->mapFromGlobal(event->globalPos())); !nick.isEmpty()) {
            Q_EMIT nickMenuRequested(nick, event->globalPos());
            return;
        }
    }
    QMenu menu(this);
    QAction *copyAction = menu.addAction(tr("Copy"), this, &RichTextView::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(hasSelection());
    menu.addAction(tr("Select All"), this, &RichTextView::selectAll)->setShortcut(QKeySequence::SelectAll);
    menu.addSeparator();
    menu.addAction(tr("Find..."), this, &RichTextView::openFindBar)->setShortcut(QKeySequence::Find);
    menu.exec(event->globalPos());
}

void RichTextView::installFindShortcut(QWidget *window)
{
    auto *shortcut = new QShortcut(QKeySequence::Find, window);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, &RichTextView::openFindBar);
}

void RichTextView::openFindBar()
{
    if (!m_findBar) {
        m_findBar = new OutputFindBar(this);
        connect(m_findBar, &OutputFindBar::findRequested, this,
                [this](const QString &term, bool backwards, bool fromMatch) { find(term, backwards, fromMatch); });
        connect(m_findBar, &OutputFindBar::closed, this, [this] {
            m_match = Match();
            viewport()->update();
            viewport()->setFocus();
        });
    }
    PlaceFindBar(m_findBar, viewport()->geometry());
    m_findBar->open();
    viewport()->update();
}

bool RichTextView::find(const QString &term, bool backwards, bool fromMatch)
{
    if (m_findBar)
        m_findBar->showResult(true);
    viewport()->update();
    if (term.isEmpty() || m_lines.size() == 0) {
        m_match = Match();
        return false;
    }
    flush();
    qint64 line;
    int column;
    if (m_lines.contains(m_match.line)) {
        line = m_match.line;
        column = backwards ? m_match.start - 1 : m_match.start + (fromMatch ? 0 : std::max(1, m_match.length));
    } else if (!placed().empty()) {
        line = backwards ? m_placed.back().line : m_placed.front().line;
        column = backwards ? WholeLine : 0;
    } else {
        line = backwards ? m_lines.end() - 1 : m_lines.first();
        column = backwards ? WholeLine : 0;
    }
    // Every line once, round to the start again: the line searched first is searched last
    // from its other end.
    for (qint64 step = 0; step <= m_lines.size(); ++step) {
        const QString text = m_lines.text(line);
        qsizetype at = -1;
        if (backwards)
            at = column < 0 ? -1 : text.lastIndexOf(term, std::min<qsizetype>(column, text.size()), Qt::CaseInsensitive);
        else
            at = text.indexOf(term, column, Qt::CaseInsensitive);
        if (at >= 0) {
            m_match = {line, int(at), int(term.size())};
            showLine(line);
            return true;
        }
        if (backwards) {
            line = line == m_lines.first() ? m_lines.end() - 1 : line - 1;
        } else {
            line = line + 1 == m_lines.end() ? m_lines.first() : line + 1;
        }
        column = backwards ? WholeLine : 0;
    }
    m_match = Match();
    if (m_findBar)
        m_findBar->showResult(false);
    return false;
}
