#pragma once

#include "dialogs/SettingFields.h"

#include <QWidget>

// A page of the Setup dialog whose controls each show one setting.
class SetupPage : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Shows the settings of `client` (the client manager's properties; null: none).
    void fill(const QObject *client) { m_fields.fill(client); }
    // What Apply takes from this page; false, after telling the user, for a refused field.
    bool collect(QWidget *dialog, QList<SettingValue> &values) const { return m_fields.collect(dialog, values); }

protected:
    SettingFields m_fields;
};
