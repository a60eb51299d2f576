#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvex II"));
    QMainWindow frame;
    frame.setWindowTitle(QStringLiteral("- T a r v e x -"));
    frame.resize(900, 600);
    frame.show();
    return app.exec();
}
