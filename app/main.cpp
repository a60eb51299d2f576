#include "editor/ScriptDialogs.h"
#include "windows/MainWindow.h"

#include <QApplication>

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
    MainWindow frame(std::make_unique<ScriptDialogs>());
    frame.show();
    return app.exec();
}
