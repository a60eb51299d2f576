#include "core/SettingsNotifier.h"

#include <QCoreApplication>

SettingsNotifier *SettingsNotifier::instance()
{
    static SettingsNotifier *notifier = [] {
        auto *made = new SettingsNotifier(QCoreApplication::instance());
        made->setObjectName(QStringLiteral("settingsNotifier"));
        return made;
    }();
    return notifier;
}

void SettingsNotifier::apply(QObject *settings, const QList<SettingValue> &values)
{
    for (const SettingDescriptor &setting : SettingDescriptors()) {
        if (setting.takesEffect != SettingTakesEffect::Now)
            continue;
        const QByteArray name = setting.property.toLatin1();
        for (const SettingValue &value : values) {
            if (value.property != setting.property || settings->property(name.constData()) == value.value)
                continue;
            settings->setProperty(name.constData(), value.value);
            Q_EMIT settingChanged(setting.property);
        }
    }
    Q_EMIT settingsApplied();
}
