#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// Every setting of the client, described once: the property that holds it (on the client
// manager), where it lives in tarvex2.ini, its kind, default and range, how the Setup dialog
// names it and when a change takes effect. The reader, the writer, the Setup pages and the
// validation of typed values all work from this table.

// Count: a whole number from 0 up (a number of lines), not held to 16 bits.
enum class SettingKind { Text, Integer, YesNo, Count };

// When an applied change reaches the client: at once, at the next connection attempt (the names
// the server knows the user by), or at the next start of the program (the ident server's names).
enum class SettingTakesEffect { Now, NextConnection, NextStart };

struct SettingDescriptor
{
    QString property;
    QString section;
    QString key;               // empty: not kept in the file (ServerPort always has its default)
    SettingKind kind;
    QVariant defaultValue;     // QString, int (Integer, Count) or bool by kind
    int minimum = 0;           // Integer and Count: the values accepted, from the file and from Setup
    int maximum = 0;
    QString label;             // the Setup field's caption ("" when Setup has no field for it)
    SettingTakesEffect takesEffect = SettingTakesEffect::Now;
    // A key older files hold the setting under; where it holds a value, it is read instead.
    QString formerKey = {};
};

// The former name of the table, kept for code that reads defaults by row.
using SettingRow = SettingDescriptor;

// Every setting in the order in which it is read: ServerPort after ServerName, BYPASSEXE after the
// others of the classic set, then how the views show text and the logs.
const QList<SettingDescriptor> &SettingDescriptors();
const QList<SettingDescriptor> &SettingsTable();   // the same table

// The descriptor of `property`, or null.
const SettingDescriptor *FindSetting(QAnyStringView property);
// The default of `property` (an invalid QVariant for an unknown one).
QVariant SettingDefault(QAnyStringView property);

// The time stamp format views use: none when time stamps are off, the default for an empty one.
QString EffectiveTimeStampFormat(bool showTimeStamps, const QString &format);
QString DefaultTimeStampFormat();

struct SettingValue
{
    QString property;
    QVariant value; // QString, int or bool
};

// A value typed into Setup, checked against its setting: the value, or the message that names
// the field and says what it needs.
struct SettingInput
{
    QVariant value;
    QString error;   // empty when the text is accepted
};
SettingInput ParseSettingInput(const SettingDescriptor &setting, const QString &text);

// The value of a file's text for `setting`: converted to its kind; a missing, unreadable or
// out-of-range number or yes/no takes the default. Text is taken as it is.
QVariant SettingFromFileText(const SettingDescriptor &setting, const QString &text);
// The file text of a value: decimal for numbers, "True" or "False" for yes/no.
QString SettingFileText(const QVariant &value);
