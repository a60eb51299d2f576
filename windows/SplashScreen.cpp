#include "windows/SplashScreen.h"

#include "text/AppVersion.h"
#include "windows/ToolbarIcons.h"

#include <QPainter>

SplashScreen::SplashScreen(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Version %1.%2.%3").arg(AppVersion::Major).arg(AppVersion::Minor).arg(AppVersion::Revision));
    setFixedSize(400, 220);
    setFocusPolicy(Qt::StrongFocus);
}

void SplashScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, SplashPicture(size(), AppVersion::Number(), devicePixelRatioF()));
}

void SplashScreen::keyPressEvent(QKeyEvent *)
{
    close();
}

void SplashScreen::mousePressEvent(QMouseEvent *)
{
    close();
}
