#include "script/ScriptDialogs.h"
#include "windows/MDI.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvex II"));
    MDI frame(std::make_unique<ScriptDialogs>());
    frame.show();
    return app.exec();
}
