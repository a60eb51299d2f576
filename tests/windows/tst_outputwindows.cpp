// The output view inside the client's windows: following the end through the window's own
// changes, and a channel link that joins through the client.

#include "ClientFixture.h"

#include "windows/ChannelWindow.h"
#include "windows/RichTextView.h"

#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

namespace {
// Joins through the fixture and narrows the view's window object to the concrete ChannelWindow.
// The result is null when the join gives no view or the object is of another class, so callers
// check it before use.
ChannelWindow *Channel(ClientFixture &fixture, const QString &name)
{
    ChannelView *view = fixture.join(name);
    return view ? qobject_cast<ChannelWindow *>(view->windowObject()) : nullptr;
}

// The scroll bar counts in lines, with the index of the last line as its maximum: a view of 300
// lines must have a maximum of 299 and stand at 299. The flag and the position are checked
// separately, since a view could claim to follow the end while its bar lags behind.
bool ShowsTheNewestLine(RichTextView *view)
{
    view->flush();
    const QScrollBar *bar = view->verticalScrollBar();
    return view->followsEnd() && bar->value() == bar->maximum() && bar->maximum() == view->lineCount() - 1;
}
} // namespace

class TestOutputWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void followingSurvivesResizeMaximiseAndRestore()
    {
        ClientFixture fixture;
        QVERIFY(fixture.connectToServer());
        ChannelWindow *window = Channel(fixture, QStringLiteral("#flow"));
        QVERIFY(window);
        for (int i = 0; i < 300; ++i)
            fixture.server().sendLine(QStringLiteral(":peer!p@h PRIVMSG #flow :line %1 with enough words to wrap when the "
                                                 "window is narrow, which it is now and then").arg(i));
        // The lines arrive through the event loop, so the test waits for the last of them, number
        // 299, before it looks at the scroll position.
        QTRY_VERIFY_WITH_TIMEOUT(window->chanrtb()->allText().endsWith(QStringLiteral("line 299 with enough words to wrap "
                                                                                      "when the window is narrow, which it is now and then")),
                                 10000);
        RichTextView *view = window->chanrtb();
        QVERIFY(ShowsTheNewestLine(view));

        QMdiSubWindow *frame = window->subWindow();
        // Narrow enough that the long lines wrap anew. Processing the events lets the resize reach
        // the view before the check.
        frame->resize(260, 200);
        QCoreApplication::processEvents();
        QVERIFY(ShowsTheNewestLine(view));
        frame->showMaximized();
        QCoreApplication::processEvents();
        QVERIFY(ShowsTheNewestLine(view));
        frame->showNormal();
        QCoreApplication::processEvents();
        QVERIFY(ShowsTheNewestLine(view));
        // Nothing is checked while the window is minimised; what counts is the position after it
        // is restored.
        frame->showMinimized();
        QCoreApplication::processEvents();
        frame->showNormal();
        QCoreApplication::processEvents();
        QVERIFY(ShowsTheNewestLine(view));

        // A reader who scrolled up stays where they are through the same changes.
        view->verticalScrollBar()->setValue(100);
        frame->showMaximized();
        QCoreApplication::processEvents();
        frame->showNormal();
        QCoreApplication::processEvents();
        // The value is a line index, so wrapping at another width must leave it at 100. A view
        // that still followed the end would stand at 299 or beyond.
        QCOMPARE(view->verticalScrollBar()->value(), 100);
    }

    void channelLinkJoinsThroughTheClient()
    {
        ClientFixture fixture;
        QVERIFY(fixture.connectToServer());
        ChannelWindow *window = Channel(fixture, QStringLiteral("#here"));
        QVERIFY(window);
        // The message consists of the channel name alone, so the link ends the line and the first
        // '#' in the shown text is the start of the link.
        fixture.server().sendLine(QStringLiteral(":peer!p@h PRIVMSG #here :#there"));
        RichTextView *view = window->chanrtb();
        QTRY_VERIFY_WITH_TIMEOUT(view->allText().endsWith(QStringLiteral("#there")), 5000);
        // Without time stamps the link starts right after the nick's column.
        const QString shown = view->shownText(view->lineCount() - 1);
        view->flush();
        // repaint() paints at once, where update() would only queue it, so the new line is on
        // screen before the mouse events below.
        view->viewport()->repaint();
        const QFontMetrics metrics(view->lineFont(view->lineCount() - 1));
        // The width of the text before the '#' plus that of the '#' itself puts x just past the
        // link's first character, inside the link and not on its left edge.
        const int x = 3 + metrics.horizontalAdvance(shown.left(shown.indexOf(u'#'))) + metrics.horizontalAdvance(u'#');
        // The line's height: found where the hand shows over the link.
        int y = 0;
        for (; y < view->viewport()->height(); ++y) {
            QMouseEvent move(QEvent::MouseMove, QPoint(x, y), view->viewport()->mapToGlobal(QPoint(x, y)), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view->viewport(), &move);
            if (view->viewport()->cursor().shape() == Qt::PointingHandCursor)
                break;
        }
        // A scan that never met the hand cursor ends with y equal to the height, which fails here
        // and not later as a missing JOIN.
        QVERIFY(y < view->viewport()->height());
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // For a release, Qt reports the buttons still held afterwards, hence NoButton there,
            // while the press already counts the left button.
            QMouseEvent event(type, QPoint(x, y), view->viewport()->mapToGlobal(QPoint(x, y)), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view->viewport(), &event);
        }
        QVERIFY(!fixture.server().waitForLine(QStringLiteral("JOIN :#there")).isEmpty());
    }
};

QTEST_MAIN(TestOutputWindows)
#include "tst_outputwindows.moc"
