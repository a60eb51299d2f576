#pragma once

#include "text/IniFile.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <optional>

class QObject;

// The client's settings as they live in tarvex2.ini.

// Count: a whole number from 0 up (a number of lines), not held to 16 bits.
enum class SettingKind { Text, Integer, YesNo, Count };

// One setting: the client manager's property, where it lives in the file, and its default. The
// default is what a first start writes; an integer or yes/no setting whose key is missing or not
// convertible also takes it. A row without section and key (ServerPort) always has its default.
struct SettingRow
{
    QString property;
    QString section;
    QString key;
    SettingKind kind;
    QVariant defaultValue; // QString, int (Integer, Count) or bool by kind
    // A key older files hold the setting under; where it holds a value, it is read instead.
    QString formerKey = {};
};

// Every setting in the order in which it is read: ServerPort after ServerName, BYPASSEXE after the
// others of the classic set, then how the views show text and the logs.
const QList<SettingRow> &SettingsTable();

struct SettingValue
{
    QString property;
    QVariant value; // QString, int or bool
};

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

// The Setup dialog's field texts, by control name.
struct SetupFields
{
    QMap<QString, QString> texts; // "Text1" .. "Text27"
    QString serverBoxText;        // the server box Combo1
    bool autoGet = false;         // the check box Check1
};

// Writes the Setup dialog's fields, and then `more`, to the file in one replace, in the dialog's
// fixed order. The ping reply goes under PINGREPLY, the key the reader reads, and the former PING
// key is removed. False when the file could not be written (it then stays as it was).
bool ApplySettings(IniFile &ini, const SetupFields &fields, const QList<IniChange> &more = {});
