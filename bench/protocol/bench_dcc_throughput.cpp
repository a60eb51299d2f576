// DCC SEND throughput on loopback, next to a plain TCP copy of the same file in the same run.
//
//   bench_dcc_throughput [MiB [runs]]      (default 1024 MiB, best of 3 runs)
//
// The side being measured runs on the main thread, its plain TCP peer on a worker thread, so
// that the main thread's CPU time is the cost of that side alone:
//   send:    plain sender  vs DCC sender,   each to a plain receiver that acknowledges
//   receive: plain receiver vs DCC receiver, each from a plain sender
//   both:    DCC to DCC on the main thread (CPU of both sides)

#include "protocol/DccEngine.h"
#include "protocol/DccProtocol.h"
#include "protocol/SocketRouter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <functional>

namespace {
constexpr qint64 Block = 256 * 1024;
constexpr qint64 HighWater = 1024 * 1024;

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

struct Result
{
    double seconds = 0;
    double cpu = 0;
    bool ok = false;
};

// A plain TCP sender of a file: writes blocks while the socket's queue is short. The receiver
// closes: a sender that closed with acknowledgements still unread would reset the connection
// and the receiver would lose what it had not read yet.
void plainSend(QTcpSocket *socket, const QString &path, std::function<void()> finished)
{
    auto *file = new QFile(path, socket);
    file->open(QIODevice::ReadOnly);
    auto buffer = std::make_shared<QByteArray>(Block, Qt::Uninitialized);
    auto pump = [socket, file, buffer, finished] {
        while (!file->atEnd() && socket->bytesToWrite() < HighWater) {
            const qint64 got = file->read(buffer->data(), Block);
            if (got <= 0)
                break;
            socket->write(buffer->constData(), got);
        }
        if (file->atEnd() && socket->bytesToWrite() == 0)
            finished();
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); }); // acknowledgements
    pump();
}

// A plain TCP receiver into a file; acknowledges like a DCC receiver when asked, so that a
// DCC sender keeps sending.
void plainReceive(QTcpSocket *socket, const QString &path, qint64 size, bool acknowledge, std::function<void()> finished)
{
    auto *file = new QFile(path, socket);
    file->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    auto received = std::make_shared<qint64>(0);
    auto buffer = std::make_shared<QByteArray>(Block, Qt::Uninitialized);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [=] {
        qint64 got;
        while ((got = socket->read(buffer->data(), Block)) > 0) {
            file->write(buffer->constData(), got);
            *received += got;
        }
        if (acknowledge)
            socket->write(DccProtocol::encodeAck(*received));
        if (*received >= size) {
            file->close();
            socket->flush();
            socket->disconnectFromHost();
            finished();
        }
    });
}

// Runs the plain peer on its own thread.
class PeerThread
{
public:
    PeerThread()
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
    }
    ~PeerThread()
    {
        m_thread.quit();
        m_thread.wait();
    }
    void run(std::function<void()> work) { QMetaObject::invokeMethod(&m_context, std::move(work), Qt::QueuedConnection); }
    // Listens on the worker thread; each connection goes to the handler there. Returns the port.
    quint16 listen(std::function<void(QTcpSocket *)> handler)
    {
        quint16 port = 0;
        QMetaObject::invokeMethod(&m_context, [&port, handler, this] {
            auto *server = new QTcpServer(&m_context);
            server->listen(QHostAddress::LocalHost);
            port = server->serverPort();
            QObject::connect(server, &QTcpServer::newConnection, server,
                             [server, handler] { handler(server->nextPendingConnection()); });
        }, Qt::BlockingQueuedConnection);
        return port;
    }
    QObject *context() { return &m_context; }

private:
    QThread m_thread;
    QObject m_context;
};

int offeredPort(const QString &line)
{
    const QStringList words = line.trimmed().remove(QChar(0x01)).split(QLatin1Char(' '));
    return words.size() >= 2 ? words[words.size() - 2].toInt() : 0;
}

// Wires an engine to a router, as the client does.
void routeEngine(DccEngine &engine, SocketRouter &router)
{
    QObject::connect(&engine, &DccEngine::onAddDCCConn, &router, [&router](RoutedObject *ob) { router.Register(ob, 1025); });
    QObject::connect(&engine, &DccEngine::onDelDCCConn, &router, [&router](RoutedObject *ob) { router.Unregister(ob, 1025); });
    engine.setLocalAddress(QHostAddress(QHostAddress::LocalHost).toIPv4Address());
}

bool sameSize(const QString &path, qint64 size)
{
    const bool same = QFileInfo(path).size() == size;
    QFile::remove(path);
    return same;
}

// Runs one transfer; `finished` is called (from any thread) by each of the `expected` ends.
Result measureOnce(const std::function<void(std::function<void()> finished)> &start, int expected)
{
    QEventLoop loop;
    std::atomic<int> count{0};
    std::atomic<qint64> endNs{0};
    QElapsedTimer wall;
    const double cpu0 = threadCpuSeconds();
    wall.start();
    start([&] {
        if (++count == expected) {
            endNs = wall.nsecsElapsed();
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        }
    });
    if (count < expected)
        loop.exec();
    Result result;
    result.seconds = double(endNs.load()) / 1e9;
    result.cpu = threadCpuSeconds() - cpu0;
    return result;
}

// The best of several runs (the machine may be busy with other work); each copy is checked.
Result measure(int runs, const QString &copy, qint64 size,
               const std::function<void(std::function<void()> finished)> &start, int expected = 1)
{
    Result best;
    best.ok = true;
    for (int run = 0; run < runs; ++run) {
        Result result = measureOnce(start, expected);
        best.ok = sameSize(copy, size) && best.ok;
        if (run == 0 || result.seconds < best.seconds) {
            best.seconds = result.seconds;
            best.cpu = result.cpu;
        }
    }
    return best;
}

// The end of the engine's next transfer, done or failed (the reason is printed).
void watchEnd(DccEngine &engine, const std::function<void()> &finished)
{
    auto *watch = new QObject(&engine);
    QObject::connect(&engine, &DccEngine::onDCCFileDone, watch, [watch, finished] {
        finished();
        watch->deleteLater();
    });
    QObject::connect(&engine, &DccEngine::onDCCFailed, watch, [watch, finished](const QString &reason) {
        std::printf("failed: %s\n", qPrintable(reason));
        finished();
        watch->deleteLater();
    });
}

QObject *newWindow(QObject *parent, quint32 handle)
{
    auto *window = new QObject(parent);
    window->setProperty("hWnd", handle);
    return window;
}

void print(const char *name, const Result &result, qint64 size, const Result *baseline)
{
    const double gib = double(size) / double(qint64(1) << 30);
    const double mibPerSecond = double(size) / (1024.0 * 1024.0) / result.seconds;
    std::printf("%-34s %8.1f MiB/s  %6.3f s  CPU %6.3f s/GiB", name, mibPerSecond, result.seconds, result.cpu / gib);
    if (baseline)
        std::printf("  ratio %5.1f%%", 100.0 * baseline->seconds / result.seconds);
    std::printf("%s\n", result.ok ? "" : "  FAILED");
    std::fflush(stdout);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const qint64 size = std::max<qint64>(1, mib) * 1024 * 1024;
    const int runs = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 3;
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.bin"));
    {
        QFile file(source);
        file.open(QIODevice::WriteOnly);
        QByteArray block(Block, Qt::Uninitialized);
        QRandomGenerator generator(7);
        for (qint64 written = 0; written < size; written += Block) {
            generator.fillRange(reinterpret_cast<quint32 *>(block.data()), Block / 4);
            file.write(block.constData(), std::min(Block, size - written));
        }
    }
    std::printf("DCC SEND on loopback, file of %lld MiB, best of %d runs\n", static_cast<long long>(mib), runs);
    const QString copy = dir.filePath(QStringLiteral("copy.bin"));
    PeerThread peer;
    SocketRouter router;
    DccEngine engine;
    routeEngine(engine, router);

    // ---- sending ----
    Result plainSending = measure(runs, copy, size, [&](std::function<void()> finished) {
        const quint16 port = peer.listen([=](QTcpSocket *socket) { plainReceive(socket, copy, size, true, finished); });
        auto *socket = new QTcpSocket(&app);
        QObject::connect(socket, &QTcpSocket::connected, socket, [=] { plainSend(socket, source, [] {}); });
        socket->connectToHost(QHostAddress::LocalHost, port);
    });

    Result dccSending = measure(runs, copy, size, [&](std::function<void()> finished) {
        engine.setLineSender([&](const QString &line) {
            const int port = offeredPort(line);
            QObject *context = peer.context();
            peer.run([=] {
                auto *socket = new QTcpSocket(context);
                QObject::connect(socket, &QTcpSocket::connected, socket,
                                 [=] { plainReceive(socket, copy, size, true, [] {}); });
                socket->connectToHost(QHostAddress::LocalHost, quint16(port));
            });
        });
        watchEnd(engine, finished);
        engine.SendFile(QStringLiteral("peer"), source, size, 1024, newWindow(&engine, 1));
    });
    print("plain TCP send (main thread)", plainSending, size, nullptr);
    print("DCC send (main thread)", dccSending, size, &plainSending);

    // ---- receiving ----
    Result plainReceiving = measure(runs, copy, size, [&](std::function<void()> finished) {
        const quint16 port = peer.listen([=](QTcpSocket *socket) { plainSend(socket, source, [] {}); });
        auto *socket = new QTcpSocket(&app);
        QObject::connect(socket, &QTcpSocket::connected, socket,
                         [=] { plainReceive(socket, copy, size, false, finished); });
        socket->connectToHost(QHostAddress::LocalHost, port);
    });

    Result dccReceiving = measure(runs, copy, size, [&](std::function<void()> finished) {
        const quint16 port = peer.listen([=](QTcpSocket *socket) { plainSend(socket, source, [] {}); });
        watchEnd(engine, finished);
        engine.AcceptFile(QStringLiteral("peer"), copy, size, QStringLiteral("127.0.0.1"), port, 1024,
                          newWindow(&engine, 2));
    });
    print("plain TCP receive (main thread)", plainReceiving, size, nullptr);
    print("DCC receive (main thread)", dccReceiving, size, &plainReceiving);

    // ---- DCC to DCC ----
    DccEngine receiver;
    routeEngine(receiver, router);
    Result both = measure(runs, copy, size, [&](std::function<void()> finished) {
        engine.setLineSender([&](const QString &line) {
            receiver.AcceptFile(QStringLiteral("peer"), copy, size, QStringLiteral("127.0.0.1"), offeredPort(line), 1024,
                                newWindow(&receiver, 3));
        });
        watchEnd(engine, finished);
        watchEnd(receiver, finished);
        engine.SendFile(QStringLiteral("peer"), source, size, 1024, newWindow(&engine, 4));
    }, 2);
    print("DCC to DCC (both on main thread)", both, size, nullptr);
    std::printf("aims: DCC receive >= 80%%, DCC send >= 90%% of plain TCP, CPU < 1 s/GiB per side\n");
    return 0;
}
