#pragma once

#include "core/SettingDescriptors.h"

#include <QObject>

// Tells the windows that settings changed while the client runs. There is one for the
// application, so that a window can follow it from its creation on, even before the client
// object it takes its settings from exists.
class SettingsNotifier : public QObject
{
    Q_OBJECT
public:
    static SettingsNotifier *instance();

    // Sets on `settings` (the object whose properties hold them) every value whose setting takes
    // effect at once and differs from the property now, in table order, with one settingChanged
    // each; then settingsApplied once. Values that take effect later (the nick, the server, the
    // ident names) are left to the file.
    void apply(QObject *settings, const QList<SettingValue> &values);

Q_SIGNALS:
    void settingChanged(const QString &property);
    void settingsApplied();

private:
    using QObject::QObject;
};
