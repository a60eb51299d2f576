#include "core/ClientManager.h"
#include "core/InstanceChannel.h"
#include "core/ProgramDir.h"
#include "editor/ScriptDialogs.h"
#include "windows/MainWindow.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {
// Without a display Qt would abort with a long plugin message; say it in one line instead.
bool HasDisplay()
{
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
}
} // namespace

int main(int argc, char *argv[])
{
    if (!HasDisplay()) {
        std::fputs("Tarvex II needs a graphical display: no DISPLAY or WAYLAND_DISPLAY is set "
                   "(try: xvfb-run ./run.sh).\n", stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvex II"));
    // The desktop entry's name: the desktop matches the running window to its entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tarvex.tarvex2"));
    // Before the main window writes its first settings file, so that a first start is known.
    const QString programDirectory = ProgramDirectory();
    const QString sharedData = SharedDataDirectory();
    if (!sharedData.isEmpty() && qEnvironmentVariableIsEmpty("TARVEX_HOME"))
        AdoptEarlierFiles(programDirectory, QCoreApplication::applicationDirPath());
    ProvideDefaultFiles(programDirectory, sharedData);
    // "tarvex2 irc://host/#channel": a client already running for this folder takes it.
    const QStringList addresses = IrcAddressArguments(QApplication::arguments());
    InstanceChannel instances(programDirectory);
    if (!addresses.isEmpty() && instances.handOver(addresses))
        return 0;
    MainWindow frame(std::make_unique<ScriptDialogs>(), nullptr, MainWindow::Start::AfterShow);
    const auto open = [&frame](const QString &address) {
        frame.client()->OpenIrcUrl(address);
        frame.raise();
        frame.activateWindow();
    };
    if (!instances.listen(open))
        std::fprintf(stderr, "Tarvex II: later starts cannot hand addresses to this client: %s\n",
                     qPrintable(instances.errorString()));
    frame.show();
    // The frame is on the screen: the client manager, the console and the pictures come now,
    // before the first paint. Top-level dialogs show the frame's picture as well.
    frame.completeStart();
    QApplication::setWindowIcon(frame.windowIcon());
    // Each address connects: a server of its own beside the others, or the open one it names.
    // Without one, the networks marked "connect at start" connect, and a new user gets the
    // Network List.
    QTimer::singleShot(0, &frame, [&frame, open, addresses] {
        for (const QString &address : addresses)
            open(address);
        if (!addresses.isEmpty())
            return;
        frame.client()->connectNetworksAtStart();
        if (frame.dialogs()->networkListAtStart())
            frame.dialogs()->showNetworkList();
    });
    return app.exec();
}
