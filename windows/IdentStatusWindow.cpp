#include "windows/IDSRV.h"

#include "core/Views.h"

IDSRV::IDSRV(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_handle(NextWindowHandle())
{
    setObjectName(QStringLiteral("IDSRV"));
    setWindowTitle(QStringLiteral("Form1"));
    setProperty("hWnd", m_handle);
}
