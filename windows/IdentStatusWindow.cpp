#include "windows/IdentStatusWindow.h"

#include "core/Views.h"

IdentStatusWindow::IdentStatusWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_handle(NextWindowHandle())
{
    setObjectName(QStringLiteral("IDSRV"));
    setWindowTitle(QStringLiteral("Form1"));
    setProperty("hWnd", m_handle);
}
