#include "windows/MainWindowDialogs.h"

quint32 BareDialogs::loadBotSetupWindow(QWidget *frame)
{
    if (!m_window) {
        m_window = new QWidget(frame, Qt::Window);
        m_window->setObjectName(QStringLiteral("BotSetup"));
        m_window->setWindowTitle(QStringLiteral("Bot Setup"));
        m_window->setProperty("hWnd", NextWindowHandle());
    }
    return m_window->property("hWnd").toUInt();
}

void BareDialogs::unload(const QString &name)
{
    if (name == QLatin1String("BotSetup")) {
        delete m_window;
        m_window = nullptr;
    }
}
