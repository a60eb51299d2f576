// Time per appended line in an output view that is empty and one that already holds 200,000
// lines: appending must not slow down as the view grows.
//   QT_QPA_PLATFORM=offscreen bench_output_view [lines-before=200000] [measured=20000]

#include "windows/RichTextView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

namespace {
const LineStyle Styles[] = {
    {QColor(0, 0, 0), QStringLiteral("DejaVu Sans"), 10, false},
    {QColor(0, 0, 128), QStringLiteral("DejaVu Sans"), 10, true},
    {QColor(128, 0, 0), QStringLiteral("DejaVu Serif"), 11, false},
};

QString Line(int i)
{
    return QStringLiteral("<nick%1>   a channel line of ordinary length, number %2, with some words in it")
        .arg(i % 50).arg(i);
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

// The median of five rounds (the view grows by 5 x count lines meanwhile).
double TimeAppends(RichTextView &view, int first, int count)
{
    std::vector<double> rounds;
    for (int round = 0; round < 5; ++round)
        rounds.push_back(TimeOnce(view, first + round * count, count));
    std::sort(rounds.begin(), rounds.end());
    return rounds[2];
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int before = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int measured = argc > 2 ? std::atoi(argv[2]) : 10000;

    RichTextView view(QStringLiteral("chanrtb"));
    view.resize(800, 600);
    view.show();
    QCoreApplication::processEvents();

    const double empty = TimeAppends(view, 0, measured);
    // Fill up to `before` lines, then measure again at that size.
    for (int i = view.lineCount(); i < before; ++i)
        view.appendStyledLine(Line(i), Styles[i % 3]);
    QCoreApplication::processEvents();
    const int held = view.lineCount();
    const double full = TimeAppends(view, held, measured);

    std::printf("lines appended per round: %d, in bursts of 100 each followed by a paint (median of 5 rounds)\n", measured);
    std::printf("empty view:             %8.0f ns/line\n", empty);
    std::printf("view with %7d lines: %8.0f ns/line\n", held, full);
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory (maxrss): %.1f MB\n", usage.ru_maxrss / 1024.0);
    std::printf("ratio: %.2f (aim: at most 1.20); still following the end: %s\n", full / empty,
                view.followsEnd() ? "yes" : "no");
    return 0;
}
