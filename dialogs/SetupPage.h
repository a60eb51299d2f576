#pragma once

#include "text/IniFile.h"

#include <QList>
#include <QWidget>

// A page of the Setup dialog that keeps its own controls: it shows the client's settings and
// tells Apply what to write.
class SetupPage : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Shows the settings of `client` (the client manager's properties; null: none).
    virtual void fill(const QObject *client) = 0;
    // What Apply writes for this page.
    virtual QList<IniChange> changes() const = 0;
};
