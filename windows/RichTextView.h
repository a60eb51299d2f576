#pragma once

#include "core/SettingDescriptors.h"
#include "core/Views.h"
#include "windows/LineStore.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QTextLayout>
#include <QTimer>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class OutputFindBar;
struct LaidLine;
struct TextLink;

// The read-only output of a conversation window (RTB, chanrtb, messgrtb). Lines live in a
// compact LineStore; only the lines on screen are laid out (a small cache keeps them between
// paints). Formatting codes are drawn, links can be clicked, every line has its time stamp,
// and text can be selected, copied and searched (Ctrl+F).
//
// The scroll bar counts lines: its value is the line shown at the bottom of the view, so
// following the end, resizing and wrapping never fight each other. Lines appended within one
// screen frame update the scroll bar and the screen together.
class RichTextView : public QAbstractScrollArea, public OutputView
{
    Q_OBJECT
public:
    explicit RichTextView(const QString &objectName, QWidget *parent = nullptr);
    ~RichTextView() override;

    void appendStyledLine(const QString &text, const LineStyle &style) override;

    void setBackgroundColour(const QColor &colour);
    // How every line shows, the lines already there included: the time stamp format (empty:
    // none), the most lines kept (0: every line; older ones go at once) and the text font.
    void setTimeStampFormat(const QString &format);
    void setScrollback(int lines);
    void setTextFont(const QString &name, int size, bool bold);
    // Lines wrap this many pixels before the view's right edge.
    void setRightTextMargin(int pixels);
    // Ctrl+F anywhere in `window` opens this view's find bar.
    void installFindShortcut(QWidget *window);

    // Lines kept (a line with its own breaks counts each).
    int lineCount() const { return int(m_lines.size()); }
    // The text of every line without codes or time stamps, joined by "\n".
    QString allText() const;
    // Line `index` (0 is the oldest kept): its text without codes, its colour.
    QString lineText(int index) const;
    QColor lineColour(int index) const;
    QFont lineFont(int index) const;
    // The line as shown: its time stamp (when shown) and its text.
    QString shownText(int index) const;
    bool followsEnd() const { return m_follow; }
    // Brings the scroll bar and the screen up to date with the lines appended so far.
    void flush();
    // Forgets every line (the "/clear" command); the view follows the end again.
    void clearLines();
    // The read marker goes under the newest line: lines that come after it are drawn below a
    // marker line (the window lost the focus). The first line it marks, -1 for none.
    void markAllRead();
    qint64 markerLine() const { return m_markerLine; }
    // The number of line `index` (0 the oldest kept), as markerLine() counts.
    qint64 lineNumber(int index) const { return m_lines.first() + index; }

    bool hasSelection() const;
    // The selected text as shown, lines joined by "\n".
    QString selectedText() const;
    void selectAll();
    void clearSelection();
    // The selection to the clipboard; one of more than LargeCopyChars characters asks first.
    void copy();
    static constexpr qint64 LargeCopyChars = 10 * 1000 * 1000;
    // Asked before a large copy, with the selection's size in characters; true copies. The
    // default asks in a box.
    void setCopyQuestion(std::function<bool(qint64 characters)> question) { m_copyQuestion = std::move(question); }

    OutputFindBar *findBar() const { return m_findBar; }
    void openFindBar();
    // Finds the next (or previous) line holding `term`, ignoring letter case, from the current
    // match or the lines on screen; marks and shows it. False when no line holds it.
    // `fromMatch`: the current match itself may match again (the text to find grew).
    bool find(const QString &term, bool backwards, bool fromMatch = false);

    // Which words are nicks with a menu of their own (a channel's members); none until set.
    void setNickTest(std::function<bool(const QString &)> isNick) { m_isNick = std::move(isNick); }
    // The nick under `point` (in the viewport) as the nick test accepts it: the word there, or
    // the word without the brackets, quotes, punctuation and prefix symbols around it ("<@bob>:").
    QString nickAt(const QPoint &point);

Q_SIGNALS:
    // A "#channel" link was clicked.
    void channelActivated(const QString &channel);
    // The context menu was asked for over a nick that the nick test accepts.
    void nickMenuRequested(const QString &nick, const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Placed {
        qint64 line;
        int top;
        int height;
    };
    // A place in the shown text of a line.
    struct TextPos {
        qint64 line = -1;
        int column = 0;
        auto operator<=>(const TextPos &) const = default;
    };
    struct Match {
        qint64 line = -1;
        int start = 0;    // in the line's text, without the time stamp
        int length = 0;
    };

    static QFont textFont(const QString &name, int size, bool bold);
    int fontIndex(const LineStyle &style);
    int lookUpFont(const LineStyle &style);
    bool dropBeyondScrollback();   // true when lines went
    void applyOptions(const LineStyle &style);
    void setBackground(const QColor &colour);
    QString stampOf(qint64 time) const;
    QString shownTextOf(qint64 line) const;
    int textWidth() const;
    LaidLine &laid(qint64 line);
    int columnWidth(int font);
    void invalidateLayouts();
    void trimCache();
    std::vector<Placed> placeLines();
    // The lines on screen as last painted, placed anew when the scrollback dropped some of them.
    const std::vector<Placed> &placed();
    int firstScreenEnd();
    void updateScrollRange();
    void scheduleUpdate();
    // The timer's flush: the scroll bar up to date, and on screen only what the new lines changed.
    void showAppended();
    void showLine(qint64 line);
    // The place under `point`; `onText` tells whether the point is over the text itself.
    TextPos positionAt(const QPoint &point, bool *onText = nullptr);
    const TextLink *linkAt(const QPoint &point);
    void activateLink(qint64 line, const TextLink &link);
    std::pair<TextPos, TextPos> orderedSelection() const;
    // About how many characters the selection holds (never fewer).
    qint64 selectionSize() const;
    // A drag, a double click or Select All made a selection: it becomes the primary selection
    // (the middle button's paste) where the desktop has one.
    void offerPrimarySelection();
    QList<QTextLayout::FormatRange> highlights(qint64 line, const LaidLine &laid) const;

    LineStore m_lines;
    QList<QFont> m_fonts;
    // The nick column's width in each of m_fonts, -1 until a line asks (measuring costs more
    // than laying out a short line).
    std::vector<int> m_columnWidths;
    // The settings the last line asked its font by, and the font they gave: every line of a
    // flood asks for the same, and a QFont costs more to build than the line to keep.
    struct FontRequest {
        QString name;
        int size = -1;
        bool bold = false;
        int index = -1;
    } m_lastFont;
    QColor m_background = Qt::white;
    bool m_darkBackground = false;   // nick colours are lighter on it
    bool m_followsPalette = true;   // the background is the palette's base (until a colour is set)
    QString m_stampFormat = DefaultTimeStampFormat();
    int m_scrollback = 0;

    std::unordered_map<qint64, std::unique_ptr<LaidLine>> m_cache;
    int m_cacheWidth = -1;
    std::vector<Placed> m_placed;   // as last painted, top to bottom
    int m_firstScreenEnd = -1;      // lines from the oldest that fill the first screen; -1: unknown
    bool m_follow = true;
    qint64 m_markerLine = -1;
    bool m_updatingRange = false;
    qint64 m_droppedSinceUpdate = 0;
    QTimer m_updateTimer;
    qint64 m_shownEnd = 0;    // the store's end when the screen last followed it
    bool m_flooding = false;  // a whole page of lines came between the last two frames

    TextPos m_anchor, m_cursor;
    bool m_selecting = false;
    QPoint m_pressPoint;
    Match m_match;
    OutputFindBar *m_findBar = nullptr;
    std::function<bool(qint64)> m_copyQuestion;

    std::function<bool(const QString &)> m_isNick;

    mutable qint64 m_stampSecond = -1;   // the last time stamp made, by the second
    mutable QString m_stampText;
};
