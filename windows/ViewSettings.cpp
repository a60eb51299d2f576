#include "windows/ViewSettings.h"

#include "core/SettingDescriptors.h"
#include "core/SettingsNotifier.h"
#include "text/Palette.h"
#include "windows/InputLine.h"
#include "windows/NickList.h"
#include "windows/RichTextView.h"

namespace {
QVariant Setting(const QObject *client, const char *property)
{
    const QVariant value = client ? client->property(property) : QVariant();
    return value.isValid() ? value : SettingDefault(QLatin1String(property));
}
} // namespace

void ApplySettingsToView(RichTextView *view, const QObject *client)
{
    view->setBackgroundColour(PaletteColour(Setting(client, "CLR_TEXTBACK").toInt()));
    view->setTimeStampFormat(EffectiveTimeStampFormat(Setting(client, "ShowTimeStamps").toBool(),
                                                      Setting(client, "TimeStampFormat").toString()));
    view->setTextFont(Setting(client, "FontName").toString(), Setting(client, "FontSize").toInt(),
                      Setting(client, "FontBold").toBool());
    view->setScrollback(Setting(client, "ScrollbackLines").toInt());
}

void ApplySettingsToInput(InputLine *input, const QObject *client)
{
    input->history().setCapacity(Setting(client, "InputHistoryLines").toInt());
}

void ApplySettingsToNickList(NickList *nicks, const QObject *client)
{
    nicks->setColours(PaletteColour(Setting(client, "CLR_NICK").toInt()),
                      PaletteColour(Setting(client, "CLR_NICKBACK").toInt()));
}

void FollowSettings(QObject *receiver, const std::function<void()> &apply)
{
    apply();
    QObject::connect(SettingsNotifier::instance(), &SettingsNotifier::settingsApplied, receiver, apply);
}
