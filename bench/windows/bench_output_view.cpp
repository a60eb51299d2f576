// The output view under load:
//  - time per appended line in a view that is empty and one that already holds 200,000 lines
//    (appending must not slow down as the view grows);
//  - memory per kept line and the time to lay out and paint one screen with 1,000,000 lines,
//    after a resize and at places all over the history;
//  - the memory that copying 500,000 selected lines takes, next to the size of the copied text;
//  - the CPU time a line costs that comes alone (a conversation's pace), shown before the next;
//  - the memory of 20 views of 1,000 lines each, shown, painted and hidden again (one window of many).
//   QT_QPA_PLATFORM=offscreen bench_output_view [lines-before=200000] [measured=10000] [big=1000000] [copied=500000]
//                                               [alone=200]

#include "tests/support/ProcessMemory.h"
#include "windows/RichTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QRandomGenerator>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {
LineStyle MakeStyle(QColor colour, bool bold)
{
    LineStyle style;
    style.colour = colour;
    style.fontName = QStringLiteral("DejaVu Sans");
    style.bold = bold;
    return style;
}
const LineStyle Styles[] = {MakeStyle(QColor(0, 0, 0), false), MakeStyle(QColor(0, 0, 128), true),
                            MakeStyle(QColor(128, 0, 0), false)};

// About 60 characters, as a channel line is; every tenth one with colour codes.
QString Line(int i)
{
    if (i % 10 == 0)
        return QStringLiteral("<nick%1>   \x03" "04coloured\x03 and \x02" "bold\x02 words, line %2").arg(i % 50).arg(i);
    return QStringLiteral("<nick%1>   a channel line of ordinary length, number %2").arg(i % 50).arg(i);
}

void Fill(RichTextView &view, int first, int count)
{
    for (int i = first; i < first + count; ++i)
        view.appendStyledLine(Line(i), Styles[i % 3]);
    view.flush();
}

// Nanoseconds per line for `count` lines appended now, with events processed as the GUI would.
double TimeOnce(RichTextView &view, int first, int count)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i) {
        view.appendStyledLine(Line(first + i), Styles[(first + i) % 3]);
        if (i % 100 == 99) {   // a burst of 100 lines per screen frame, then paint
            view.flush();
            QCoreApplication::processEvents();
        }
    }
    QCoreApplication::processEvents();
    return double(clock.nsecsElapsed()) / count;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds for one synchronous paint of the screen.
double TimePaint(RichTextView &view)
{
    QElapsedTimer clock;
    clock.start();
    view.viewport()->repaint();
    return clock.nsecsElapsed() / 1e6;
}

// Rounds on a fresh view and on the full one take turns, so that a busy machine slows both alike.
void AppendCost(int before, int measured)
{
    RichTextView full(QStringLiteral("chanrtb"));
    full.resize(800, 600);
    full.show();
    Fill(full, 0, before);
    QCoreApplication::processEvents();
    std::vector<double> emptyRounds, fullRounds;
    for (int round = 0; round < 7; ++round) {
        RichTextView empty(QStringLiteral("chanrtb"));
        empty.resize(800, 600);
        empty.show();
        QCoreApplication::processEvents();
        emptyRounds.push_back(TimeOnce(empty, 0, measured));
        fullRounds.push_back(TimeOnce(full, full.lineCount(), measured));
    }
    const double emptyCost = Median(emptyRounds);
    const double fullCost = Median(fullRounds);
    std::printf("append: %d lines per round, in bursts of 100 each followed by a paint (median of 7 rounds)\n", measured);
    std::printf("  empty view:                 %8.0f ns/line\n", emptyCost);
    std::printf("  view with %d lines: %8.0f ns/line\n", before, fullCost);
    std::printf("  ratio: %.2f (aim: at most 1.10); still following the end: %s\n", fullCost / emptyCost,
                full.followsEnd() ? "yes" : "no");
}

void BigHistory(int lines)
{
    ResetPeakMemory();
    const double before = ProcessStatusKb("VmRSS:");
    RichTextView view(QStringLiteral("chanrtb"));
    view.resize(800, 600);
    view.show();
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    Fill(view, 0, lines);
    const double fillSeconds = clock.nsecsElapsed() / 1e9;
    const double kept = ProcessStatusKb("VmRSS:") - before;
    std::printf("history of %d lines of about 60 characters: filled in %.2f s (%.0f lines/s)\n", lines, fillSeconds,
                lines / fillSeconds);
    std::printf("  memory: %.1f MB more, %.3f kB per kept line (aim: at most 0.12)\n", kept / 1024, kept / lines);

    std::vector<double> resized;
    for (int width : {700, 500, 900, 640, 800}) {   // a new width lays every shown line out again
        QElapsedTimer resize;
        resize.start();
        view.resize(width, 600);
        view.viewport()->repaint();
        resized.push_back(resize.nsecsElapsed() / 1e6);
    }
    std::vector<double> scrolled;
    QScrollBar *bar = view.verticalScrollBar();
    for (int i = 0; i < 50; ++i) {   // jumps all over the history: nothing of it is laid out yet
        bar->setValue(int(QRandomGenerator::global()->bounded(bar->maximum() + 1)));
        scrolled.push_back(TimePaint(view));
    }
    std::sort(scrolled.begin(), scrolled.end());
    std::printf("  one screen laid out and painted (aim: at most 5 ms): a resize median %.2f ms, worst %.2f ms; "
                "a jump median %.2f ms, 9 in 10 under %.2f ms, worst %.2f ms\n",
                Median(resized), *std::max_element(resized.begin(), resized.end()), Median(scrolled),
                scrolled[scrolled.size() * 9 / 10], scrolled.back());
}

void CopyCost(int lines)
{
    RichTextView view(QStringLiteral("chanrtb"));
    Fill(view, 0, lines);
    view.setCopyQuestion([](qint64) { return true; });   // a large copy asks first: the user says yes
    view.selectAll();
    ResetPeakMemory();
    const double before = ProcessStatusKb("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    view.copy();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double peak = ProcessStatusKb("VmHWM:") - before;
    const double textKb = QGuiApplication::clipboard()->text().size() * 2 / 1024.0;   // UTF-16
    std::printf("copy of %d selected lines: %.2f s; memory at most %.1f MB more, for %.1f MB of copied text "
                "(aim: no more than the text)\n",
                lines, seconds, peak / 1024, textKb / 1024);
}
// Lets the event loop run (without spinning) for `ms` milliseconds.
void Idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double ThreadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

void AloneCost(int lines)
{
    RichTextView view(QStringLiteral("chanrtb"));
    view.resize(800, 600);
    view.show();
    Fill(view, 0, 1000);
    Idle(50);
    const double start = ThreadCpuMs();
    for (int i = 0; i < lines; ++i) {
        view.appendStyledLine(Line(1000 + i), Styles[i % 3]);
        Idle(20);   // the view's timer fires and the screen is painted before the next line
    }
    std::printf("%d lines one at a time, each shown before the next: %.0f us of CPU a line (appended, shown, "
                "painted)\n", lines, (ThreadCpuMs() - start) * 1000 / lines);
}
void HiddenViews()
{
    std::vector<std::unique_ptr<RichTextView>> views;
    for (int i = 0; i < 20; ++i) {   // the lines first, so that only the layouts differ below
        views.push_back(std::make_unique<RichTextView>(QStringLiteral("chanrtb")));
        Fill(*views.back(), 0, 1000);
    }
    const double before = ProcessStatusKb("VmRSS:");
    for (auto &view : views) {
        view->resize(800, 600);
        view->show();
        view->viewport()->repaint();
        view->hide();
    }
    QCoreApplication::processEvents();
    std::printf("20 views of 1000 lines, each shown, painted and hidden: %.0f kB more a view\n",
                (ProcessStatusKb("VmRSS:") - before) / 20);
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int before = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int measured = argc > 2 ? std::atoi(argv[2]) : 10000;
    const int big = argc > 3 ? std::atoi(argv[3]) : 1000000;
    const int copied = argc > 4 ? std::atoi(argv[4]) : 500000;
    const int alone = argc > 5 ? std::atoi(argv[5]) : 200;
    HiddenViews();
    AloneCost(alone);
    AppendCost(before, measured);
    BigHistory(big);
    CopyCost(copied);
    std::printf("peak memory of the whole run (VmHWM since the last measure): %.1f MB\n", ProcessStatusKb("VmHWM:") / 1024);
    return 0;
}
