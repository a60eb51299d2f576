#pragma once

#include <QWidget>

// The hidden window whose handle is the ident server's notification window. Never shown.
class IdentStatusWindow : public QWidget
{
    Q_OBJECT
    Q_CLASSINFO("ScriptTypeName", "IDSRV")
public:
    explicit IdentStatusWindow(QWidget *parent = nullptr);
    quint32 handle() const { return m_handle; }

private:
    quint32 m_handle;
};
