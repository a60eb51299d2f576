// A burst of channel lines at full speed against the whole client (main window offscreen), as a
// user sees it. The fake server writes from a thread of its own, as fast as the connection takes
// the lines, as a server in another process would. Reported: how fast the lines reach the channel window, the memory each kept line costs at
// the peak, and how long the window goes without a frame or without handling input meanwhile.
// A frame clock asks the output view for a frame every 16 ms; the frame gap is the longest time
// between two frames painted; the input gap the longest time a 10 ms timer (as a stand-in for
// the user's input) waited beyond its due time.
//   QT_QPA_PLATFORM=offscreen bench_flood_window [lines=1000000]

#include "BenchClient.h"

#include "core/ClientManager.h"
#include "core/WindowRegistry.h"
#include "windows/ChannelWindow.h"
#include "windows/MainWindow.h"
#include "windows/RichTextView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

namespace {

// Longest time between two events of one kind.
class GapMeter
{
public:
    void start() { m_clock.start(); m_last = 0; m_longest = 0; }
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
        ++m_ticks;
    }
    double longestMs() const { return m_longest / 1e6; }
    int ticks() const { return m_ticks; }

private:
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    int m_ticks = 0;
};

// The fake server: a loopback listener whose one connection gets the welcome and a join at once
// and the burst when asked, written with blocking writes from its own thread.
class BurstServer
{
public:
    explicit BurstServer(int lines) : m_lines(lines)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) == 0 && ::listen(m_listener, 1) == 0
            && ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
        if (m_port)
            m_thread = std::thread([this] { serve(); });
    }
    ~BurstServer()
    {
        m_go = true;
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
    }
    quint16 port() const { return m_port; }
    void sendBurst() { m_go = true; }

private:
    void serve()
    {
        const int peer = ::accept(m_listener, nullptr, nullptr);
        if (peer < 0)
            return;
        writeAll(peer, ":fake 001 bench :Welcome\r\n:bench!b@localhost JOIN :#flood\r\n");
        while (!m_go)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        QByteArray chunk;
        for (int written = 0; written < m_lines && !m_stop;) {
            chunk.clear();
            for (const int end = std::min(m_lines, written + 1000); written < end; ++written)
                chunk += ":user" + QByteArray::number(written % 40) + "!u@host PRIVMSG #flood :flood line number "
                         + QByteArray::number(written) + " with a little text after it\r\n";
            writeAll(peer, chunk);
        }
        while (!m_stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::close(peer);
    }
    static void writeAll(int peer, const QByteArray &bytes)
    {
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n = ::send(peer, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            done += n;
        }
    }

    int m_lines;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_go {false};
    std::atomic<bool> m_stop {false};
    std::thread m_thread;
};

class PaintWatch : public QObject
{
public:
    explicit PaintWatch(GapMeter &frames) : m_frames(frames) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_frames.tick();
        return false;
    }

private:
    GapMeter &m_frames;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;

    BurstServer server(lines);
    Bench::ClientHome home;
    if (!server.port() || !home.start(QStringLiteral("NICKNAME=bench\nHIGHLIGHT=bench"), server.port()))
        return 1;
    MainWindow frame;
    frame.resize(1000, 700);
    frame.show();
    frame.connectCommand();
    if (!QTest::qWaitFor([&] { return frame.client()->chanWins()->find(QStringLiteral("#flood")); }, 5000))
        return 1;
    auto *window = qobject_cast<ChannelWindow *>(frame.client()->chanWins()->find(QStringLiteral("#flood"))->windowObject());
    RichTextView *view = window->chanrtb();
    QTest::qWait(200);
    const int start = view->lineCount();

    GapMeter frames, input;
    PaintWatch watch(frames);
    view->viewport()->installEventFilter(&watch);
    QTimer frameClock;
    QObject::connect(&frameClock, &QTimer::timeout, view->viewport(), [view] { view->viewport()->update(); });
    QTimer inputClock;
    inputClock.setTimerType(Qt::PreciseTimer);
    QObject::connect(&inputClock, &QTimer::timeout, &app, [&input] { input.tick(); });

    const double before = Bench::PeakMegabytes();
    QElapsedTimer clock;
    clock.start();
    frames.start();
    input.start();
    frameClock.start(16);
    inputClock.start(10);
    server.sendBurst();
    // The count is looked at every 50 ms only: looking brings the view up to date at once.
    bool all = false;
    while (!all && clock.elapsed() < 600000) {
        QTest::qWait(50);
        all = view->lineCount() - start >= lines;
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    frameClock.stop();
    inputClock.stop();
    const int got = view->lineCount() - start;
    const double peak = Bench::PeakMegabytes();

    std::printf("channel lines sent: %d, shown: %d (%s)\n", lines, got, all ? "every line kept" : "LINES MISSING");
    std::printf("time: %.2f s, %.0f lines/s\n", seconds, got / seconds);
    std::printf("peak memory (maxrss): %.1f MB, %.1f MB before the burst; %.3f kB per kept line at the peak\n", peak,
                before, (peak - before) * 1024 / std::max(got, 1));
    std::printf("longest frame gap: %.1f ms (%d frames); longest input gap: %.1f ms beyond a 10 ms timer\n",
                frames.longestMs(), frames.ticks(), std::max(0.0, input.longestMs() - 10));
    frame.close();
    return all ? 0 : 2;
}
