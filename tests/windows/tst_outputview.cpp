/*
 * Drives RichTextView the way a user would: it appends styled lines, sends mouse and key events,
 * then reads back text, scroll bar, clipboard or pixels. Small helpers build a line style,
 * synthesise events and grab images, and shownView() hands out an exposed view on white, which the
 * pixel counts depend on. Appending changes the stored lines at once, while the scroll bar and the
 * picture follow with the view's timer or a call to flush(), so tests flush before they read a bar
 * or aim at a point. The tests of MessageColumn and LayOutLine need no widget. Qt Test runs the
 * private slots, with a _data slot feeding rows to the slot of the same name. The clipboard and
 * the URL handlers outlive a slot, so tests set or reset them themselves.
 */
#include "windows/OutputFindBar.h"
#include "windows/RichTextView.h"
#include "windows/RichTextViewLayout.h"
#include "text/NickColour.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {
// Clears the time stamp format so that the drawn line begins with its own text and points computed
// from text widths fit. A test that wants a stamp sets timestampFormat and time afterwards;
// members not named here keep the defaults of LineStyle.
LineStyle Style(QColor colour, const QString &font = QStringLiteral("DejaVu Sans"), int size = 10, bool bold = false)
{
    LineStyle style;
    style.colour = colour;
    style.fontName = font;
    style.fontSize = size;
    style.bold = bold;
    style.timestampFormat.clear();
    return style;
}

// Counts the pixels of one colour in what the view shows.
int PixelsOf(RichTextView &view, QColor colour)
{
    // Without this, lines just appended might still wait for the view's timer and be absent from
    // the grab.
    view.flush();
    // Only exact colour matches are counted, so the blended edge pixels of smoothed text are left
    // out. That is why callers compare with low thresholds or with zero and not with an exact
    // count.
    const QImage image = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour;
    return count;
}

// The middle of the first line's first characters, as the view draws it.
QPoint FirstLinePoint(RichTextView &view, int x = 12)
{
    return QPoint(x, QFontMetrics(view.lineFont(0)).height() / 2);
}

// `buttons` is what is held once the event has happened: Qt::LeftButton for a press and for the
// moves of a drag, Qt::NoButton for a release or plain hovering. sendEvent() delivers directly, so
// the view has handled the event when this returns.
void SendMouse(QWidget *target, QEvent::Type type, QPoint point, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, point, target->mapToGlobal(point), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Press and release at the same point, with no move between, so that the view cannot take it for a
// drag.
void Click(RichTextView &view, QPoint point)
{
    SendMouse(view.viewport(), QEvent::MouseButtonPress, point, Qt::LeftButton);
    SendMouse(view.viewport(), QEvent::MouseButtonRelease, point, Qt::NoButton);
}

// Hovers without a button held. The view sets its viewport's cursor while it handles the move, so
// the shape can be read straight afterwards.
Qt::CursorShape CursorOver(RichTextView &view, QPoint point)
{
    SendMouse(view.viewport(), QEvent::MouseMove, point, Qt::NoButton);
    return view.viewport()->cursor().shape();
}

// Whether the view shows line `index` (the bar's value is the line at the bottom).
bool Shows(RichTextView &view, int index)
{
    const QScrollBar *bar = view.verticalScrollBar();
    return index <= bar->value() && index > bar->value() - bar->pageStep();
}

// The view's pixels as the window shows them (the backing store), not painted anew.
QImage ScreenOf(RichTextView &view)
{
    // grabWindow() takes coordinates relative to the window, and the viewport may sit inside a
    // frame or, as in the find bar's test, inside another widget.
    const QPoint at = view.viewport()->mapTo(view.window(), QPoint(0, 0));
    return view.screen()
        ->grabWindow(view.window()->winId(), at.x(), at.y(), view.viewport()->width(), view.viewport()->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Records the paint events of the widget it filters. Install it after the setup has been painted,
// or those earlier paints are counted too.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    QRect painted;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            // Uniting two rectangles gives their bounding box, so a strip at the top and one at
            // the bottom count as the whole height between them.
            painted |= static_cast<QPaintEvent *>(event)->rect();
        }
        // Returning true would swallow the paint event, and the view would never draw what the
        // test compares.
        return false;
    }
};

// Receives links in place of the desktop's browser or mail program. QDesktopServices calls the
// slot by its name, "open", so it has to stay a slot taking one QUrl.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl &url) { urls.append(url); }
};
} // namespace

// The conversation windows' output view: lines, codes, time stamps, scrolling, selection, links
// and the find bar, on real widgets.
class TestOutputView : public QObject
{
    Q_OBJECT

private:
    // Returns null if the window does not get exposed, and each caller must check that with
    // QVERIFY. The check cannot be made in here, because QVERIFY leaves the function with a plain
    // return. The size is that of the whole widget; the viewport can be smaller.
    std::unique_ptr<RichTextView> shownView(int width = 400, int height = 200)
    {
        auto view = std::make_unique<RichTextView>(QStringLiteral("RTB"));
        view->setBackgroundColour(Qt::white);
        view->resize(width, height);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            return nullptr;
        return view;
    }

private Q_SLOTS:
    void appendedLinesKeepTheirOwnStyle()
    {
        RichTextView view(QStringLiteral("RTB"));
        view.appendStyledLine(QStringLiteral("first"), Style(Qt::red, QStringLiteral("DejaVu Serif"), 12, true));
        view.appendStyledLine(QStringLiteral("second"), Style(Qt::blue, QStringLiteral("DejaVu Sans"), 9, false));
        QCOMPARE(view.lineCount(), 2);
        QCOMPARE(view.allText(), QStringLiteral("first\nsecond"));
        QCOMPARE(view.lineColour(0), QColor(Qt::red));
        QCOMPARE(view.lineFont(0).bold(), true);
        QCOMPARE(view.lineFont(0).pointSize(), 12);
        QCOMPARE(view.lineFont(0).families().value(0), QStringLiteral("DejaVu Serif"));
        QCOMPARE(view.lineColour(1), QColor(Qt::blue));
        QCOMPARE(view.lineFont(1).bold(), false);
        QCOMPARE(view.lineFont(1).pointSize(), 9);
    }

    void emptyAndMultiLineTexts()
    {
        RichTextView view(QStringLiteral("RTB"));
        view.appendStyledLine(QString(), Style(Qt::black));
        // "\r\n", "\n" and a lone "\r" each end a line, and the ending at the very end opens an
        // empty one: "a", "b", "c" and "". With the empty line appended before, that makes 5.
        view.appendStyledLine(QStringLiteral("a\r\nb\nc\r"), Style(Qt::green));
        QCOMPARE(view.lineCount(), 5);
        QCOMPARE(view.allText(), QStringLiteral("\na\nb\nc\n"));
        for (int i = 1; i < view.lineCount(); ++i)
            QCOMPARE(view.lineColour(i), QColor(Qt::green));
    }

    // Lines that come while the view follows the end move what was painted up and draw only
    // themselves; the screen is then what painting it anew gives. While the user reads older
    // lines nothing on screen changes and nothing is painted.
    void newLinesPaintOnlyWhatChanged_data()
    {
        // The rows with onlyNew false merely skip the check of the painted height; the comparison
        // of the screen with a full repaint is made for all rows.
        QTest::addColumn<QStringList>("appended");
        QTest::addColumn<bool>("readingOlder");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<bool>("onlyNew");   // only the new lines' strip is painted
        const QString wrapping = QStringLiteral("<carol> a long line that wraps in a narrow view, more than once, like this");
        QTest::newRow("one line") << QStringList{QStringLiteral("<bob> one more")} << false << false << true;
        QTest::newRow("a burst") << QStringList{QStringLiteral("<a> 1"), QStringLiteral("<b> 2"), QStringLiteral("<c> 3")}
                                 << false << false << true;
        QTest::newRow("a line that wraps") << QStringList{wrapping} << false << false << true;
        // Thirty wrapping lines are taller than the 150 pixel view, so nothing painted before
        // remains to be moved up.
        QTest::newRow("more than a screen") << QStringList(30, wrapping) << false << false << false;
        QTest::newRow("under the read marker") << QStringList{QStringLiteral("<e> new"), QStringLiteral("<f> newer")}
                                               << false << true << false;
        QTest::newRow("reading older lines") << QStringList{QStringLiteral("<g> 5"), wrapping} << true << false << false;
    }

    void newLinesPaintOnlyWhatChanged()
    {
        QFETCH(QStringList, appended);
        QFETCH(bool, readingOlder);
        QFETCH(bool, marked);
        QFETCH(bool, onlyNew);
        auto view = shownView(300, 150);
        QVERIFY(view);
        LineStyle style = Style(Qt::black);
        // The first 5 characters, "<ann>", form the nick column. The nick itself is passed
        // separately in columnNick.
        style.nickColumn = 5;
        style.columnNick = QStringLiteral("alice");
        for (int i = 0; i < 30; ++i)
            view->appendStyledLine(QStringLiteral("<ann> line %1 \x02with\x02 some text").arg(i), style);
        view->flush();
        // Lets the first lines reach the screen before anything is scrolled, marked or counted.
        QTest::qWait(50);
        if (readingOlder) {
            // Five lines above the end is enough to stop the view from following new lines.
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() - 5);
            QTest::qWait(50);
        }
        if (marked)
            view->markAllRead();
        // Scrolling and marking can cause paints of their own; they have to be over before the
        // counter is installed.
        QTest::qWait(50);
        PaintCounter counter;
        view->viewport()->installEventFilter(&counter);
        style.nickColumn = 3;
        style.columnNick = QStringLiteral("b");
        for (const QString &line : appended)
            view->appendStyledLine(line, style);
        QTest::qWait(100);   // the view's timer, then the paint
        // While older lines are read, the new ones lie below the screen, so not a single paint
        // event may arrive. Otherwise the last line must have come into view.
        if (readingOlder)
            QCOMPARE(counter.paints, 0);
        else
            QVERIFY(Shows(*view, view->lineCount() - 1));
        // A view that repaints itself whole would reach the full height here and fail.
        if (onlyNew)
            QVERIFY(counter.painted.height() < view->viewport()->height() / 2);
        // The order matters: first take the picture as the partial painting left it, then force a
        // full repaint and compare. Pixels moved to a wrong place or left stale make the two
        // differ.
        const QImage shown = ScreenOf(*view);
        view->viewport()->repaint();
        QCOMPARE(ScreenOf(*view), shown);
    }

    // A hidden view lets its layouts go; shown again it draws what it drew, a selection too.
    void hiddenViewShowsTheSameAgain()
    {
        auto view = shownView(300, 150);
        QVERIFY(view);
        for (int i = 0; i < 40; ++i)
            view->appendStyledLine(QStringLiteral("<ann> line %1 \x02with\x02 some text that wraps in a narrow view").arg(i),
                                   Style(QColor(0, 0, 160)));
        view->flush();
        // Seven lines above the end, so a view that jumped to the end on being shown again would
        // give another picture.
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() - 7);
        view->selectAll();
        const QImage before = view->viewport()->grab().toImage();
        view->hide();
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QCOMPARE(view->viewport()->grab().toImage(), before);
    }

    // Select All covers the lines present at that moment. A later line must neither extend the
    // selection nor clear it.
    void newLinesKeepTheUsersSelection()
    {
        RichTextView view(QStringLiteral("RTB"));
        view.appendStyledLine(QStringLiteral("one"), Style(Qt::black));
        view.appendStyledLine(QStringLiteral("two"), Style(Qt::black));
        view.selectAll();
        view.appendStyledLine(QStringLiteral("three"), Style(Qt::black));
        QCOMPARE(view.allText(), QStringLiteral("one\ntwo\nthree"));
        QCOMPARE(view.selectedText(), QStringLiteral("one\ntwo"));
    }

    // The literal is split after \x03 because a hex escape takes all hex digits that follow:
    // "\x0304" would be a single character, not the colour code and its digits.
    void codesAreDrawnNotShown()
    {
        auto view = shownView();
        QVERIFY(view);
        // Red on yellow, bold, then a control character that must not become a box.
        view->appendStyledLine(QStringLiteral("\x03" "04,08\x02RED ON YELLOW\x0F plain\x01"), Style(Qt::black));
        // Codes, colour digits and the lone control character are gone from the text, while the
        // blank before "plain" stays.
        QCOMPARE(view->lineText(0), QStringLiteral("RED ON YELLOW plain"));
        // Letters have few pixels of the pure colour, whereas the yellow fills the box behind
        // them, hence the higher threshold for yellow.
        QVERIFY(PixelsOf(*view, QColor(255, 0, 0)) > 20);
        QVERIFY(PixelsOf(*view, QColor(255, 255, 0)) > 100);
    }

    void hexColourAndReverse()
    {
        auto view = shownView();
        QVERIFY(view);
        view->setBackgroundColour(QColor(10, 20, 30));
        // Reverse swaps the line's colour and the background: the text's colour fills the box.
        view->appendStyledLine(QStringLiteral("\x16REVERSED\x16 \x04" "00C0FFhex"), Style(QColor(250, 250, 250)));
        // The second \x16 ends the reversal, so the text after it is drawn on the normal
        // background again.
        QVERIFY(PixelsOf(*view, QColor(250, 250, 250)) > 100);
        // The six hex digits 00C0FF are red 0, green 192, blue 255.
        QVERIFY(PixelsOf(*view, QColor(0, 192, 255)) > 10);
    }

    // Stripping removes the colour digits together with the code, so the text reads the same as
    // when codes are drawn, but everything appears in the line's own black.
    void strippedCodesDrawNoColour()
    {
        auto view = shownView();
        QVERIFY(view);
        LineStyle style = Style(Qt::black);
        style.stripCodes = true;
        view->appendStyledLine(QStringLiteral("\x03" "04,08RED ON YELLOW"), style);
        QCOMPARE(view->lineText(0), QStringLiteral("RED ON YELLOW"));
        QCOMPARE(PixelsOf(*view, QColor(255, 255, 0)), 0);
        QCOMPARE(PixelsOf(*view, QColor(255, 0, 0)), 0);
    }

    void timeStamps_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("shown");
        QTest::newRow("the usual format") << "[HH:mm]" << "[03:04] text";
        QTest::newRow("with seconds") << "HH:mm:ss" << "03:04:05 text";
        QTest::newRow("none") << "" << "text";
    }

    void timeStamps()
    {
        QFETCH(QString, format);
        QFETCH(QString, shown);
        RichTextView view(QStringLiteral("RTB"));
        LineStyle style = Style(Qt::black);
        style.timestampFormat = format;
        // Built from local time and shown in local time, so the expected stamp is the same in any
        // time zone.
        style.time = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)).toMSecsSinceEpoch();
        view.appendStyledLine(QStringLiteral("text"), style);
        // shownText() is the line as displayed, with the stamp and one blank in front of the text.
        QCOMPARE(view.shownText(0), shown);
        QCOMPARE(view.allText(), QStringLiteral("text"));   // the text itself has no stamp
    }

    // The style carries a format but no time, so the view has to take the moment the line arrives.
    void lineWithoutTimeGetsItsArrival()
    {
        RichTextView view(QStringLiteral("RTB"));
        LineStyle style = Style(Qt::black);
        style.timestampFormat = QStringLiteral("yyyy-MM-dd HH:mm");
        const QDateTime before = QDateTime::currentDateTime();
        view.appendStyledLine(QStringLiteral("now"), style);
        const QDateTime after = QDateTime::currentDateTime();
        // The minute may turn during the append. If it begins at 10:59 and ends at 11:00, either
        // stamp is right, so both are allowed.
        const QStringList allowed = {before.toString(style.timestampFormat) + QStringLiteral(" now"),
                                     after.toString(style.timestampFormat) + QStringLiteral(" now")};
        QVERIFY2(allowed.contains(view.shownText(0)), qPrintable(view.shownText(0)));
    }

    void aNewFormatAppliesToEveryLine()
    {
        RichTextView view(QStringLiteral("RTB"));
        LineStyle style = Style(Qt::black);
        style.time = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)).toMSecsSinceEpoch();
        style.timestampFormat = QStringLiteral("[HH:mm]");
        view.appendStyledLine(QStringLiteral("old"), style);
        style.timestampFormat = QStringLiteral("<mm>");
        view.appendStyledLine(QStringLiteral("new"), style);
        QCOMPARE(view.shownText(0), QStringLiteral("<04> old"));
    }

    void scrollbackKeepsTheNewestLines()
    {
        RichTextView view(QStringLiteral("RTB"));
        LineStyle style = Style(Qt::black);
        style.scrollbackLines = 3;
        for (int i = 1; i <= 600; ++i)   // past a few of the store's blocks
            view.appendStyledLine(QString::number(i), style);
        // 600 lines with room for 3 leave 598, 599 and 600, and line indexes start at 0 again with
        // the oldest line kept.
        QCOMPARE(view.lineCount(), 3);
        QCOMPARE(view.allText(), QStringLiteral("598\n599\n600"));
        style.scrollbackLines = 0;   // 0 keeps everything again from now on
        view.appendStyledLine(QStringLiteral("601"), style);
        // Lines already dropped do not come back: the 3 that were kept and the new one make 4.
        QCOMPARE(view.lineCount(), 4);
    }

    void mouseAndFindAfterTheShownLinesWereDropped()
    {
        auto view = shownView();
        QVERIFY(view);
        LineStyle style = Style(Qt::black);
        style.scrollbackLines = 10;
        for (int i = 0; i < 10; ++i)
            view->appendStyledLine(QStringLiteral("old %1").arg(i), style);
        view->flush();
        // Puts the ten old lines on the screen, so that the mouse events below meet a picture
        // whose lines are no longer stored.
        view->viewport()->repaint();
        // A flood drops every line on screen before the next paint.
        for (int i = 0; i < 300; ++i)
            view->appendStyledLine(QStringLiteral("new %1").arg(i), style);
        // No flush before this on purpose: the move and the click must cope with a screen that is
        // older than the stored lines. The point has no link under it, so the text cursor is
        // expected.
        QCOMPARE(CursorOver(*view, QPoint(10, 5)), Qt::IBeamCursor);
        Click(*view, QPoint(10, 5));
        QVERIFY(view->find(QStringLiteral("new 295"), false));
        QVERIFY(!view->find(QStringLiteral("old"), true));
        // 300 new lines with room for 10 leave "new 290" to "new 299", which is also why "new 295"
        // is found and "old" is not.
        QCOMPARE(view->lineText(0), QStringLiteral("new 290"));
    }

    void followsTheEndOnlyWhileTheUserIsThere()
    {
        auto view = shownView(300, 120);
        QVERIFY(view);
        for (int i = 0; i < 200; ++i)
            view->appendStyledLine(QStringLiteral("line %1").arg(i), Style(Qt::black));
        QCOMPARE(view->lineCount(), 200);
        QScrollBar *bar = view->verticalScrollBar();
        // The bar's range is set when the view's timer has run, so the test waits for it.
        QTRY_VERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(view->followsEnd());

        bar->setValue(bar->maximum() / 2);   // the user scrolls up to read
        const int reading = bar->value();
        for (int i = 0; i < 20; ++i) {
            view->appendStyledLine(QStringLiteral("more %1").arg(i), Style(Qt::black));
            // Lets the view's timer and paints run between the appends, so the position has to
            // survive many small updates and not just one.
            QCoreApplication::processEvents();
        }
        view->flush();
        // The value is the index of the line at the bottom. Lines added below it leave that index
        // alone, so the same text stays in place.
        QCOMPARE(bar->value(), reading);
        QVERIFY(!view->followsEnd());

        bar->setValue(bar->maximum());       // and back to the end
        view->appendStyledLine(QStringLiteral("followed"), Style(Qt::black));
        // 200, 20 and 1 lines make 221, so the maximum, the index of the last line, becomes 220.
        QTRY_COMPARE(bar->maximum(), view->lineCount() - 1);
        QCOMPARE(bar->value(), bar->maximum());
    }

    void homeAndEndKeys()
    {
        auto view = shownView(300, 120);
        QVERIFY(view);
        for (int i = 0; i < 100; ++i)
            view->appendStyledLine(QStringLiteral("line %1").arg(i), Style(Qt::black));
        view->flush();
        QTest::keyClick(view.get(), Qt::Key_Home);
        // Compared with minimum() and not with 0: the value names the bottom line, so at the start
        // of the text it is the last line of the first screen.
        QCOMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->minimum());
        QVERIFY(!view->followsEnd());
        view->appendStyledLine(QStringLiteral("while reading the start"), Style(Qt::black));
        view->flush();
        // Being at the start is a reading position like any other, and a new line must not pull
        // the view to the end.
        QCOMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->minimum());
        QTest::keyClick(view.get(), Qt::Key_End, Qt::ControlModifier);
        QVERIFY(view->followsEnd());
        view->appendStyledLine(QStringLiteral("followed again"), Style(Qt::black));
        view->flush();
        // 100 lines and the two added later make 102, so the bar stands at 101.
        QCOMPARE(view->verticalScrollBar()->value(), view->lineCount() - 1);
    }

    void doubleClickSelectsAWord()
    {
        auto view = shownView();
        QVERIFY(view);
        view->appendStyledLine(QStringLiteral("alpha beta gamma"), Style(Qt::black));
        view->flush();
        view->viewport()->repaint();
        const QFontMetrics metrics(view->lineFont(0));
        // The point lies just behind "alpha be", inside the second word, and half a line down. The
        // selection must then stop at the blanks on both sides.
        const QPoint onBeta(3 + metrics.horizontalAdvance(QStringLiteral("alpha be")), metrics.height() / 2);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, onBeta);
        QCOMPARE(view->selectedText(), QStringLiteral("beta"));
    }

    void keepsFollowingWhenResized()
    {
        auto view = shownView(300, 300);
        QVERIFY(view);
        const QString words = QStringLiteral("a long line that wraps when the view is narrow enough to need it ");
        for (int i = 0; i < 100; ++i)
            view->appendStyledLine(words + QString::number(i), Style(Qt::black));
        view->flush();
        // The narrow sizes wrap each line into more rows, the wide one into fewer, and 40 pixels
        // leave room for hardly more than a row or two. Each resize starts from the state the last
        // one left.
        for (const QSize size : {QSize(120, 80), QSize(900, 600), QSize(300, 40), QSize(300, 300)}) {
            view->resize(size);
            QCoreApplication::processEvents();
            QVERIFY(view->followsEnd());
            // The newest line is the one at the bottom.
            QCOMPARE(view->verticalScrollBar()->value(), view->lineCount() - 1);
            // A correct bar value does not prove that anything was drawn, so some text must be
            // visible at each size.
            QVERIFY(PixelsOf(*view, Qt::black) > 0);
        }
    }

    void fewLinesStartAtTheTop()
    {
        auto view = shownView(300, 300);
        QVERIFY(view);
        view->appendStyledLine(QStringLiteral("\x03" "04top line"), Style(Qt::black));
        view->flush();
        const QImage image = view->viewport()->grab().toImage();
        // Looks for the red of colour 4 in the top 20 pixel rows. In a view 300 high, a line
        // placed at the bottom would be far outside them.
        bool redAtTop = false;
        for (int x = 0; x < image.width() && !redAtTop; ++x)
            for (int y = 0; y < 20 && !redAtTop; ++y)
                redAtTop = image.pixelColor(x, y) == QColor(255, 0, 0);
        QVERIFY(redAtTop);
        // With one screen of lines or less the bar has nowhere to go.
        QCOMPARE(view->verticalScrollBar()->minimum(), view->verticalScrollBar()->maximum());
    }

    void dragSelectsAcrossLinesAndCopiesPlainText()
    {
        auto view = shownView();
        QVERIFY(view);
        view->appendStyledLine(QStringLiteral("\x02line\x02 one"), Style(Qt::black));
        view->appendStyledLine(QStringLiteral("\x03" "4line two"), Style(Qt::black));
        view->appendStyledLine(QStringLiteral("line three"), Style(Qt::black));
        view->appendStyledLine(QStringLiteral("not selected"), Style(Qt::black));
        view->flush();
        view->repaint();
        const int lineHeight = QFontMetrics(view->lineFont(0)).height();
        SendMouse(view->viewport(), QEvent::MouseButtonPress, QPoint(0, lineHeight / 2), Qt::LeftButton);
        SendMouse(view->viewport(), QEvent::MouseMove, QPoint(200, lineHeight + 2), Qt::LeftButton);
        // Two and a half line heights down is the middle of the third line: at 16 pixels a line, y
        // is 40, within 32 to 47. The x of 390 is past the end of the text, so the whole line is
        // taken while the fourth stays out.
        SendMouse(view->viewport(), QEvent::MouseMove, QPoint(390, 2 * lineHeight + lineHeight / 2), Qt::LeftButton);
        SendMouse(view->viewport(), QEvent::MouseButtonRelease, QPoint(390, 2 * lineHeight + lineHeight / 2), Qt::NoButton);
        QCOMPARE(view->selectedText(), QStringLiteral("line one\nline two\nline three"));
        QVERIFY(PixelsOf(*view, view->palette().highlight().color()) > 100);

        // Emptied first, so that a text left by another test cannot pass for the copied one.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(view.get(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("line one\nline two\nline three"));
    }

    void contextMenuCopiesAndSelectsAll()
    {
        auto view = shownView();
        QVERIFY(view);
        LineStyle style = Style(Qt::black);
        style.timestampFormat = QStringLiteral("[HH:mm]");
        style.time = QDateTime(QDate(2026, 1, 2), QTime(9, 30)).toMSecsSinceEpoch();
        view->appendStyledLine(QStringLiteral("\x1Fone"), style);
        view->appendStyledLine(QStringLiteral("two"), style);
        QStringList shown;
        // Starts as true so that the check below fails unless the lambda really met a disabled
        // Copy entry.
        bool copyEnabled = true;
        // The menu runs its own loop: look at it and choose from it once it is up.
        QTimer::singleShot(0, this, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction *action : menu->actions()) {
                shown << action->text();
                if (action->text() == QStringLiteral("Copy"))
                    copyEnabled = action->isEnabled();
            }
            // Triggers Select All after all entries have been read, so the state of Copy is the
            // one from before the selection.
            for (QAction *action : menu->actions())
                if (action->text() == QStringLiteral("Select All"))
                    action->trigger();
            // trigger() does not close the menu. Its loop has to end here, or the sendEvent()
            // below would not return.
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), view->viewport()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(view->viewport(), &event);
        QVERIFY(shown.contains(QStringLiteral("Copy")));
        QVERIFY(shown.contains(QStringLiteral("Select All")));
        QVERIFY(!copyEnabled);   // nothing was selected yet
        view->copy();
        // Copying takes the lines as they are shown, with their stamps but without the underline
        // code, unlike allText(), which leaves stamps out.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("[09:30] one\n[09:30] two"));
    }

    void clickOnUrlOpensIt()
    {
        auto view = shownView();
        QVERIFY(view);
        UrlCatcher catcher;
        // Routes https links to the catcher, so the test starts no browser.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        view->appendStyledLine(QStringLiteral("https://example.org/page"), Style(Qt::black));
        view->flush();
        view->repaint();
        QCOMPARE(CursorOver(*view, FirstLinePoint(*view)), Qt::PointingHandCursor);
        // x 390 is on the same row but beyond the end of the link, where the ordinary text cursor
        // must return.
        QCOMPARE(CursorOver(*view, FirstLinePoint(*view, 390)), Qt::IBeamCursor);
        Click(*view, FirstLinePoint(*view, 390));   // beside the link: nothing
        QVERIFY(catcher.urls.isEmpty());
        Click(*view, FirstLinePoint(*view));
        // Taken off before the comparison, because a failing QCOMPARE leaves the function at once.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl(QStringLiteral("https://example.org/page"))});
    }

    void clickOnAWwwOrMailtoLinkOpensIt_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("opened");
        QTest::newRow("www") << "www.example.org/page" << "https://www.example.org/page";
        QTest::newRow("mailto") << "mailto:alice@example.org" << "mailto:alice@example.org";
    }
    void clickOnAWwwOrMailtoLinkOpensIt()
    {
        QFETCH(QString, line);
        QFETCH(QString, opened);
        auto view = shownView();
        QVERIFY(view);
        UrlCatcher catcher;
        // The handler is registered for the scheme of the expected address. A link opened under
        // another scheme would not reach the catcher, and the comparison would fail.
        const QString scheme = QUrl(opened).scheme();
        QDesktopServices::setUrlHandler(scheme, &catcher, "open");
        view->appendStyledLine(line, Style(Qt::black));
        view->flush();
        view->repaint();
        QCOMPARE(CursorOver(*view, FirstLinePoint(*view)), Qt::PointingHandCursor);
        Click(*view, FirstLinePoint(*view));
        QDesktopServices::unsetUrlHandler(scheme);
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl(opened)});
    }

    void dragSetsThePrimarySelection()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (!clipboard->supportsSelection())
            QSKIP("this platform has no primary selection (run under X11 to see it)");
        auto view = shownView();
        QVERIFY(view);
        view->appendStyledLine(QStringLiteral("pick these words"), Style(Qt::black));
        view->flush();
        view->repaint();
        // Planted so that the final comparison shows the drag itself has replaced the selection.
        clipboard->setText(QStringLiteral("stale"), QClipboard::Selection);
        SendMouse(view->viewport(), QEvent::MouseButtonPress, FirstLinePoint(*view, 0), Qt::LeftButton);
        SendMouse(view->viewport(), QEvent::MouseMove, FirstLinePoint(*view, 390), Qt::LeftButton);
        SendMouse(view->viewport(), QEvent::MouseButtonRelease, FirstLinePoint(*view, 390), Qt::NoButton);
        // Waits, since the selection may reach the clipboard a little after the release.
        QTRY_COMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("pick these words"));
    }

    void copyOfAHugeSelectionAsksFirst()
    {
        auto view = shownView();
        QVERIFY(view);
        LineStyle style = Style(Qt::black);
        style.timestampFormat.clear();
        const QString line(5000, u'x');
        // The division rounds down, so two more lines bring the text safely over the limit. Were
        // the limit 12000, this would give 2 + 2 = 4 lines and 20000 characters.
        const int lines = int(RichTextView::LargeCopyChars / line.size()) + 2;
        for (int i = 0; i < lines; ++i)
            view->appendStyledLine(line, style);
        view->selectAll();
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QList<qint64> asked;
        bool answer = false;
        // Takes the place of asking the user. Both variables are captured by reference: the test
        // counts the calls in `asked` and changes the reply through `answer` without setting a new
        // question.
        view->setCopyQuestion([&](qint64 characters) {
            asked << characters;
            return answer;
        });
        view->copy();
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first() > RichTextView::LargeCopyChars);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));   // declined: nothing copied
        answer = true;
        view->copy();
        const QString copied = QGuiApplication::clipboard()->text();
        // Each line counts with its line break, except that the last has none. Four lines of 5000
        // would give 4 * 5001 - 1 = 20003 characters.
        QCOMPARE(copied.size(), qsizetype(lines) * (line.size() + 1) - 1);
        QVERIFY(copied.startsWith(line + u'\n'));
        QCOMPARE(asked.size(), 2);

        // A small selection is copied without a question.
        view->clearLines();
        // With the long lines cleared, the text is far below the limit, so the count of questions
        // must stay at 2.
        view->appendStyledLine(QStringLiteral("small"), style);
        view->selectAll();
        view->copy();
        QCOMPARE(asked.size(), 2);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("small"));
    }

    void clickOnChannelAsksToJoin()
    {
        auto view = shownView();
        QVERIFY(view);
        view->appendStyledLine(QStringLiteral("#tarvex is the place"), Style(Qt::black));
        view->flush();
        view->repaint();
        QSignalSpy join(view.get(), &RichTextView::channelActivated);
        // A drag that starts on the link selects and joins nothing.
        SendMouse(view->viewport(), QEvent::MouseButtonPress, FirstLinePoint(*view, 8), Qt::LeftButton);
        SendMouse(view->viewport(), QEvent::MouseMove, FirstLinePoint(*view, 120), Qt::LeftButton);
        SendMouse(view->viewport(), QEvent::MouseButtonRelease, FirstLinePoint(*view, 120), Qt::NoButton);
        // The press was on the channel name, but the pointer moved before the release, so it
        // counts as selecting and not as a click.
        QCOMPARE(join.count(), 0);
        QVERIFY(view->hasSelection());
        Click(*view, FirstLinePoint(*view, 8));
        QCOMPARE(join.count(), 1);
        QCOMPARE(join.at(0).at(0).toString(), QStringLiteral("#tarvex"));
        // The click that joins also clears the selection left by the drag.
        QVERIFY(!view->hasSelection());
    }

    void findBarFindsScrollsAndHighlights()
    {
        // Ctrl+F from another control of the window opens the bar.
        QWidget window;
        // Both widgets are children of the window, which deletes them when the slot ends.
        auto *input = new QLineEdit(&window);
        auto *view = new RichTextView(QStringLiteral("RTB"), &window);
        // Installed on the window, because the key is pressed while the input line has the focus
        // and the view itself would not receive it.
        view->installFindShortcut(&window);
        view->setGeometry(0, 30, 400, 200);
        window.resize(400, 240);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Just two lines, 20 and 150, hold the search term, so each step of the search has one
        // right answer.
        for (int i = 0; i < 300; ++i)
            view->appendStyledLine(i == 20 || i == 150 ? QStringLiteral("a Needle %1").arg(i) : QStringLiteral("line %1").arg(i),
                                   Style(Qt::black));
        view->flush();
        input->setFocus();
        QTest::keyClick(input, Qt::Key_F, Qt::ControlModifier);
        // The pointer is checked first, since the bar may not exist until it is first opened.
        QVERIFY(view->findBar() && view->findBar()->isVisible());
        QLineEdit *term = view->findBar()->edit();
        QTRY_VERIFY(term->hasFocus());

        QTest::keyClicks(term, QStringLiteral("nEEDLE"));   // from the screen on, round to the start
        QVERIFY(Shows(*view, 20));
        QVERIFY(PixelsOf(*view, QColor(255, 150, 50)) > 20);
        // Return goes on to the next hit, from 20 to 150, and the following one wraps round to 20.
        // Shift+Return goes backwards, from 20 past the start to 150.
        QTest::keyClick(term, Qt::Key_Return);
        QVERIFY(Shows(*view, 150));
        QTest::keyClick(term, Qt::Key_Return);
        QVERIFY(Shows(*view, 20));
        QTest::keyClick(term, Qt::Key_Return, Qt::ShiftModifier);
        QVERIFY(Shows(*view, 150));

        // A search that fails returns false and also tells the user on the bar's label.
        QVERIFY(!view->find(QStringLiteral("absent"), false));
        QVERIFY(view->findBar()->findChildren<QLabel *>().constFirst()->text().contains(QStringLiteral("Not found")));
        QTest::keyClick(term, Qt::Key_Escape);
        QVERIFY(!view->findBar()->isVisible());
        // Closing the bar takes the highlight of the hits away as well.
        QCOMPARE(PixelsOf(*view, QColor(255, 150, 50)), 0);
    }

    void messageColumn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("column");
        // The column is the index of the message's first character: "<alice>" is 7 characters and
        // 3 blanks follow, which gives 10. In the next row it is 10 + 3 = 13.
        QTest::newRow("channel message") << "<alice>   hello there" << 10;
        QTest::newRow("own line") << "[[walker]]   morning" << 13;
        QTest::newRow("notice") << "-server- text" << 9;
        QTest::newRow("event") << "*** bob just joined" << 4;
        QTest::newRow("action") << "* bob waves" << 2;
        // 0 means that no message start was recognised. The closing bracket alone is not enough,
        // since a blank has to come right after it.
        QTest::newRow("anything else") << "plain words" << 0;
        QTest::newRow("no blank after the nick") << "<a>b c" << 0;
        QTest::newRow("unclosed") << "<alice hello" << 0;
    }

    void messageColumn()
    {
        QFETCH(QString, text);
        QFETCH(int, column);
        QCOMPARE(MessageColumn(text), column);
    }

    void wrappedLinesStartUnderTheMessage()
    {
        LaidLine laid;
        LineStore::Line line;
        line.text = QStringLiteral("<alice>   ") + QStringLiteral("word ").repeated(40);
        const QString stamp = QStringLiteral("[12:00] ");
        LayOutLine(laid, stamp, line, QFont(QStringLiteral("DejaVu Sans"), 10), Qt::white, 300);
        // At least two continuation rows are needed for the loop below to prove anything about
        // their position.
        QVERIFY(laid.layout.lineCount() > 2);
        // The stamp has 8 characters and "<alice>" with its blanks 10, so the message begins at
        // character 18 of the laid text.
        const qreal messageX = laid.layout.lineAt(0).cursorToX(int(stamp.size()) + 10);
        for (int i = 1; i < laid.layout.lineCount(); ++i)
            QCOMPARE(laid.layout.lineAt(i).x(), messageX);
        // The height must cover all rows, or the next line would be drawn over the last one. The 1
        // allows for rounding.
        QVERIFY(laid.height >= laid.layout.lineCount() * QFontMetrics(laid.layout.font()).height() - 1);
    }

    void nickColumnLinesUpTheText()
    {
        const QFont font(QStringLiteral("DejaVu Sans"), 10);
        const int columnWidth = NickColumnWidth(font);
        const QString stamp = QStringLiteral("[12:00] ");
        // Lays out a text whose first `column` characters are the nick column. The result is held
        // by pointer because the text layout inside it cannot be copied.
        auto layOut = [&](const QString &text, int column, int width) {
            auto laid = std::make_unique<LaidLine>();
            LineStore::Line line;
            line.text = text;
            line.column = column;
            LayOutLine(*laid, stamp, line, font, Qt::white, width, columnWidth);
            return laid;
        };
        // 7 and 4 are the lengths of "<alice>" and "<al>". The second text is long enough to wrap
        // at a width of 600.
        const auto longNick = layOut(QStringLiteral("<alice> hi there"), 7, 600);
        const auto shortNick = layOut(QStringLiteral("<al> ") + QStringLiteral("word ").repeated(60), 4, 600);
        // Stamp, column and text on one row; the text starts at the same place for both nicks,
        // and so do the nicks' ends: the column is right-aligned.
        QCOMPARE(longNick->layout.lineCount(), 3);
        // The layout's rows are, in order, the stamp (0), the nick (1), the start of the text (2)
        // and any wrapped rows from 3 on.
        const QTextLine nickA = longNick->layout.lineAt(1), nickB = shortNick->layout.lineAt(1);
        QCOMPARE(nickA.y(), 0.0);
        // Start plus width is the right edge. A nick 40 wide at x 60 and one 25 wide at x 75 both
        // end at 100.
        QVERIFY(qAbs(nickA.x() + nickA.naturalTextWidth() - (nickB.x() + nickB.naturalTextWidth())) < 1);
        QVERIFY(nickB.x() > nickA.x());
        const qreal textX = longNick->layout.lineAt(2).x();
        QCOMPARE(shortNick->layout.lineAt(2).x(), textX);
        // The text has to clear both the stamp and the full column, or a wide nick would run into
        // it.
        QVERIFY(textX >= longNick->layout.lineAt(0).naturalTextWidth() + columnWidth);
        // Wrapped lines go on under the text.
        QVERIFY(shortNick->layout.lineCount() > 4);
        for (int i = 3; i < shortNick->layout.lineCount(); ++i)
            QCOMPARE(shortNick->layout.lineAt(i).x(), textX);
        // Too narrow for a column: the line is laid out as one text.
        const auto narrow = layOut(QStringLiteral("<alice> hi there"), 7, columnWidth);
        QCOMPARE(narrow->layout.lineAt(0).textStart(), 0);
        // A first row longer than the stamp shows that the stamp and the start of the line were
        // laid out together, not as separate pieces.
        QVERIFY(narrow->layout.lineAt(0).textLength() > int(stamp.size()));
    }

    void nickColumnInTheView()
    {
        RichTextView view(QStringLiteral("chanrtb"));
        view.resize(600, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Large bold letters have solid inner pixels, so an exact match with the nick's colour can
        // be found.
        LineStyle style = Style(Qt::black, QStringLiteral("DejaVu Sans"), 16, true);
        style.nickColumn = 7;
        style.columnNick = QStringLiteral("alice");
        view.appendStyledLine(QStringLiteral("<alice> \x02" "bold\x02 text"), style);
        // The text reads whole; the column is drawn in the nick's colour.
        QCOMPARE(view.lineText(0), QStringLiteral("<alice> bold text"));
        const QColor nickColour = NickColour(u"alice", false);
        QVERIFY(PixelsOf(view, nickColour) > 0);
        // A column the codes would cut is no column: the line is shown as it came.
        style.nickColumn = 3;
        style.columnNick = QStringLiteral("x");
        // "<x>" is 3 characters as shown, but here the bold code sits inside those brackets.
        // Cutting the line at the column would separate the code from the text it applies to.
        view.appendStyledLine(QStringLiteral("<\x02x> y"), style);
        QCOMPARE(view.lineText(1), QStringLiteral("<x> y"));
        // A nick right-clicked in the column is found there.
        view.setNickTest([](const QString &word) { return word == QLatin1String("alice"); });
        view.flush();
        view.repaint();
        const QFontMetrics metrics(view.lineFont(0));
        const int columnEnd = 3 + NickColumnWidth(view.lineFont(0));
        // The column is right-aligned, so going back from its end by the width of "ice>" lands
        // between "al" and "ice", inside the nick. nickAt() must return the nick without its
        // brackets.
        const QPoint inColumn(columnEnd - metrics.horizontalAdvance(QStringLiteral("ice>")), metrics.height() / 2);
        QCOMPARE(view.nickAt(inColumn), QStringLiteral("alice"));
    }

    void readMarkerShowsWhereNewLinesBegin()
    {
        RichTextView view(QStringLiteral("chanrtb"));
        view.resize(400, 200);
        QPalette palette = view.palette();
        // The marker is drawn in the highlight colour. Magenta does not occur in the black text or
        // the white background, so its pixels cannot be confused with theirs.
        palette.setColor(QPalette::Highlight, QColor(255, 0, 255));
        view.setPalette(palette);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        for (int i = 0; i < 3; ++i)
            view.appendStyledLine(QStringLiteral("read %1").arg(i), Style(Qt::black));
        view.markAllRead();
        // The marker names the line that will come next: index 3, when just 0 to 2 exist.
        QCOMPARE(view.markerLine(), view.lineNumber(3));
        // Nothing new since: no marker drawn.
        const QColor marker = [&] {
            QColor c = view.palette().color(QPalette::Highlight);
            // Blends the expected colour the way a painter does, at alpha 200 over white, so
            // rounding agrees with the view. Magenta's green part rises from 0 to about 55.
            c.setAlpha(200);
            QImage one(1, 1, QImage::Format_RGB32);
            one.fill(Qt::white);
            QPainter(&one).fillRect(0, 0, 1, 1, c);
            return one.pixelColor(0, 0);
        }();
        QCOMPARE(PixelsOf(view, marker), 0);
        view.appendStyledLine(QStringLiteral("new"), Style(Qt::black));
        // One full row of marker pixels is the least that a line across the whole viewport can
        // have.
        QVERIFY(PixelsOf(view, marker) >= view.viewport()->width());
        // Leaving again moves it under the newest line.
        view.markAllRead();
        // Four lines exist now, so the marker moves on to index 4 and is again not drawn until
        // something follows it.
        QCOMPARE(view.markerLine(), view.lineNumber(4));
        QCOMPARE(PixelsOf(view, marker), 0);
        view.clearLines();
        // -1 means no marker; after clearing there is no line left for it to refer to.
        QCOMPARE(view.markerLine(), -1);
    }
};

// Supplies main() with the QApplication that the widgets need. The include after it is required
// because classes with Q_OBJECT are defined in a .cpp file.
QTEST_MAIN(TestOutputView)
#include "tst_outputview.moc"
