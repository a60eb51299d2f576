#pragma once

#include "core/SettingDescriptors.h"
#include "text/IniFile.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <optional>

class QObject;

// The client's settings as they live in tarvex2.ini.

// Reads every row from the file, in table order, converted to its kind. Text is taken as it is
// (a missing key gives "").
QList<SettingValue> ReadSettings(const IniFile &ini);

// ReadSettings, applied in order with QObject::setProperty.
void LoadSettingsInto(QObject *target, const IniFile &ini);

// One key of the program directory's tarvex2.ini ("" when missing).
QString ReadIni(const QString &section, const QString &key);

// An integer setting's text: decimal digits with an optional sign and an optional fraction, which
// goes to the nearest integer with a half to the even one ("2.5" -> 2, "3.5" -> 4). Nothing for
// other text and for values outside a signed 16-bit integer.
std::optional<int> ParseSettingInteger(const QString &text);

// A yes/no setting's text: "True" or "False" in any letter case, or a number (0 no, any other yes).
std::optional<bool> ParseSettingYesNo(const QString &text);

// The file text of a yes/no value: "True" or "False".
QString YesNoText(bool value);

// At every start: writes the default of each row whose key the file lacks, in one replace of the
// file, so a first start writes the complete file at once and a file missing keys (edited by hand,
// or older) is completed; keys present keep their values and every other line stays as it was.
// True when the file holds every key afterwards. Nick, user and ident names come from the login
// name; the server is irc.libera.chat; colours suit a white background; received files go to the
// user's download folder.
bool CompleteSettingsFile(const QString &path);

// Writes `values` (each under its setting's section and key, in table order), and then `more`,
// to the file in one replace. A setting's former key is removed. Settings without a key are not
// written. False when the file could not be written (it then stays as it was).
bool WriteSettings(IniFile &ini, const QList<SettingValue> &values, const QList<IniChange> &more = {});
