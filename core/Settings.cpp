#include "core/Settings.h"

#include "core/ProgramDir.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <limits>
#include <map>

namespace {
// Decimal digits with an optional sign and fraction ("[+-]?[0-9]*(\\.[0-9]*)?"), split into its
// parts; nothing for other text. Digits alone: a setting is read at every start, and this keeps the
// regular expression engine out of it.
struct DecimalNumber {
    bool negative = false;
    QStringView whole;
    QStringView fraction;
};

bool AllDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

std::optional<DecimalNumber> SplitDecimal(QStringView text)
{
    DecimalNumber number;
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))) {
        number.negative = text.front() == QLatin1Char('-');
        text = text.mid(1);
    }
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    number.whole = point < 0 ? text : text.left(point);
    number.fraction = point < 0 ? QStringView() : text.mid(point + 1);
    if (!AllDigits(number.whole) || !AllDigits(number.fraction))
        return std::nullopt;
    return number;
}

bool HasNonZeroDigit(QStringView digits)
{
    return std::any_of(digits.begin(), digits.end(), [](QChar c) { return c != QLatin1Char('0'); });
}

} // namespace

std::optional<int> ParseSettingInteger(const QString &text)
{
    const std::optional<DecimalNumber> number = SplitDecimal(QStringView(text).trimmed());
    if (!number || (number->whole.isEmpty() && number->fraction.isEmpty()))
        return std::nullopt;
    qint64 value = 0;
    for (const QChar digit : number->whole) {
        value = value * 10 + (digit.unicode() - '0');
        if (value > 100000)
            return std::nullopt; // far outside 16 bits; stop before it can overflow
    }
    if (!number->fraction.isEmpty()) {
        const int first = number->fraction.front().unicode() - '0';
        const bool beyondHalf = HasNonZeroDigit(number->fraction.mid(1));
        if (first > 5 || (first == 5 && (beyondHalf || value % 2 == 1)))
            ++value;
    }
    if (number->negative)
        value = -value;
    if (value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return int(value);
}

std::optional<bool> ParseSettingYesNo(const QString &text)
{
    const QString word = text.trimmed();
    if (word.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (word.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    const std::optional<DecimalNumber> number = SplitDecimal(word);
    if (!number || (number->whole.isEmpty() && number->fraction.isEmpty()))
        return std::nullopt;
    // Any digit other than 0 makes the number other than 0.
    return HasNonZeroDigit(number->whole) || HasNonZeroDigit(number->fraction);
}

QString YesNoText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

namespace {

// Colour settings were once numbers of another 16-colour table (0 black, 4 maroon, 12 red ...).
// A file that does not say it holds the numbers of the colour code is read, and rewritten, in
// the old numbering, so that its colours keep their looks.
const QString ColourSection = QStringLiteral("COLOR");
const QString PaletteKey = QStringLiteral("PALETTE");
const QString PaletteValue = QStringLiteral("irc");

bool IsColourSetting(const SettingDescriptor &setting)
{
    return setting.section == ColourSection && setting.kind == SettingKind::Integer;
}

// A file's keys as IniFile::read finds them, from one read of the file: a start reads every
// setting, and one read each would open and parse the file a hundred times and more.
class IniSnapshot
{
public:
    explicit IniSnapshot(const IniFile &ini)
    {
        const std::optional<QList<IniSection>> sections = ini.sections();
        if (!sections)
            return;
        for (const IniSection &section : *sections)
            for (const auto &[key, value] : section.values)
                m_values.try_emplace(nameOf(section.name, key), value);   // the first one counts
    }

    // "" when missing; a value is cut as read() cuts it.
    QString read(const QString &section, const QString &key) const
    {
        const auto found = m_values.find(nameOf(section, key));
        return found == m_values.end() ? QString() : IniFile::cutToReadLength(found->second).toString();
    }

    bool contains(const QString &section, const QString &key) const
    {
        return m_values.find(nameOf(section, key)) != m_values.end();
    }

private:
    static QString nameOf(const QString &section, const QString &key)
    {
        return section.toCaseFolded() + QLatin1Char('\n') + key.toCaseFolded();
    }

    std::map<QString, QString> m_values;
};

bool HoldsOldColourNumbers(const IniSnapshot &ini)
{
    return ini.read(ColourSection, PaletteKey).compare(PaletteValue, Qt::CaseInsensitive) != 0;
}

// The colour code number of the same (or the nearest) colour.
int ColourCodeOfOldNumber(int old)
{
    static constexpr std::array<int, 16> Codes = {1, 2, 3, 10, 5, 6, 7, 15, 14, 12, 9, 11, 4, 13, 8, 0};
    return old >= 0 && old < int(Codes.size()) ? Codes[old] : old;
}

// What turns the file's colour numbers into colour code numbers, once (but those of the values
// about to be written); nothing when the file holds colour code numbers.
QList<IniChange> ColourNumberUpgrade(const IniSnapshot &ini, const QList<SettingValue> &written = {})
{
    if (!HoldsOldColourNumbers(ini))
        return {};
    QList<IniChange> changes;
    for (const SettingDescriptor &setting : SettingDescriptors()) {
        const bool replaced = std::any_of(written.cbegin(), written.cend(),
                                          [&](const SettingValue &value) { return value.property == setting.property; });
        if (!IsColourSetting(setting) || replaced)
            continue;
        const std::optional<int> old = ParseSettingInteger(ini.read(setting.section, setting.key));
        if (old)
            changes.append({setting.section, setting.key, QString::number(ColourCodeOfOldNumber(*old))});
    }
    changes.append({ColourSection, PaletteKey, PaletteValue});
    return changes;
}

} // namespace

QList<SettingValue> ReadSettings(const IniFile &file)
{
    const IniSnapshot ini(file);
    const bool oldColours = HoldsOldColourNumbers(ini);
    QList<SettingValue> values;
    for (const SettingDescriptor &setting : SettingDescriptors()) {
        if (setting.key.isEmpty()) {
            values.append({setting.property, setting.defaultValue});
            continue;
        }
        QString text = setting.formerKey.isEmpty() ? QString() : ini.read(setting.section, setting.formerKey);
        if (text.isEmpty())
            text = ini.read(setting.section, setting.key);
        if (oldColours && IsColourSetting(setting))
            if (const std::optional<int> old = ParseSettingInteger(text))
                text = QString::number(ColourCodeOfOldNumber(*old));
        values.append({setting.property, SettingFromFileText(setting, text)});
    }
    return values;
}

void LoadSettingsInto(QObject *target, const IniFile &ini)
{
    for (const SettingValue &setting : ReadSettings(ini))
        target->setProperty(setting.property.toLatin1().constData(), setting.value);
}

QString ReadIni(const QString &section, const QString &key)
{
    return IniFile(ProgramFile(SettingsFileName())).read(section.toUpper(), key.toUpper());
}

bool CompleteSettingsFile(const QString &path)
{
    IniFile file(path);
    const IniSnapshot ini(file);
    QList<IniChange> missing = ColourNumberUpgrade(ini);
    for (const SettingDescriptor &setting : SettingDescriptors()) {
        if (setting.key.isEmpty())
            continue;
        if (!ini.contains(setting.section, setting.key))
            missing.append({setting.section, setting.key, SettingFileText(setting.defaultValue)});
    }
    return missing.isEmpty() || file.apply(missing);
}

bool WriteSettings(IniFile &ini, const QList<SettingValue> &values, const QList<IniChange> &more)
{
    QList<IniChange> changes;
    for (const SettingDescriptor &setting : SettingDescriptors()) {
        if (setting.key.isEmpty())
            continue;
        for (const SettingValue &value : values) {
            if (value.property != setting.property)
                continue;
            changes.append({setting.section, setting.key, SettingFileText(value.value)});
            if (!setting.formerKey.isEmpty())
                changes.append({setting.section, setting.formerKey, QString(), true});
        }
    }
    changes.append(ColourNumberUpgrade(IniSnapshot(ini), values));
    changes.append(more);
    return ini.apply(changes);
}
