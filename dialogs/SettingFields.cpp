#include "dialogs/SettingFields.h"

#include "dialogs/DialogParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>

const SettingDescriptor &SettingFields::descriptor(const char *property) const
{
    const SettingDescriptor *setting = FindSetting(property);
    Q_ASSERT_X(setting, "SettingFields", property);   // a field names a setting of the table
    return *setting;
}

QLineEdit *SettingFields::addText(QFormLayout *form, const char *property, const QString &controlName, Tidy tidy)
{
    QLineEdit *field = AddTextField(form, controlName, descriptor(property).label);
    bindText(field, property, std::move(tidy));
    return field;
}

void SettingFields::bindText(QLineEdit *field, const char *property, Tidy tidy)
{
    m_bindings.append({&descriptor(property), field, std::move(tidy)});
}

QCheckBox *SettingFields::addCheck(QFormLayout *form, const char *property, const QString &controlName)
{
    const SettingDescriptor &setting = descriptor(property);
    QCheckBox *box = MakeCheckBox(controlName, setting.label);
    form->addRow(box);
    m_bindings.append({&setting, box, {}});
    return box;
}

QSpinBox *SettingFields::addCount(QFormLayout *form, const char *property, const QString &controlName)
{
    const SettingDescriptor &setting = descriptor(property);
    auto *box = new QSpinBox;
    box->setObjectName(controlName);
    box->setRange(setting.minimum, setting.maximum);
    auto *caption = new QLabel(setting.label);
    caption->setBuddy(box);
    form->addRow(caption, box);
    m_bindings.append({&setting, box, {}});
    return box;
}

QComboBox *SettingFields::addChoice(QFormLayout *form, const char *property, const QString &controlName,
                                   const QList<Choice> &choices)
{
    const SettingDescriptor &setting = descriptor(property);
    auto *box = new QComboBox;
    box->setObjectName(controlName);
    for (const Choice &choice : choices)
        box->addItem(choice.caption, choice.value);
    auto *caption = new QLabel(setting.label);
    caption->setBuddy(box);
    form->addRow(caption, box);
    m_bindings.append({&setting, box, {}});
    return box;
}

void SettingFields::fill(const QObject *client) const
{
    for (const Binding &binding : m_bindings) {
        const QVariant value = client ? client->property(binding.setting->property.toLatin1().constData()) : QVariant();
        if (auto *check = qobject_cast<QCheckBox *>(binding.control))
            check->setChecked(value.toBool());
        else if (auto *count = qobject_cast<QSpinBox *>(binding.control))
            count->setValue(value.toInt());
        else if (auto *choice = qobject_cast<QComboBox *>(binding.control))
            choice->setCurrentIndex(std::max(0, choice->findData(value.toString().trimmed().toLower())));
        else if (auto *text = qobject_cast<QLineEdit *>(binding.control))
            text->setText(binding.tidy ? binding.tidy(value.toString()) : value.toString());
    }
}

bool SettingFields::collect(QWidget *dialog, QList<SettingValue> &values) const
{
    for (const Binding &binding : m_bindings) {
        if (auto *check = qobject_cast<QCheckBox *>(binding.control)) {
            values.append({binding.setting->property, check->isChecked()});
            continue;
        }
        if (auto *count = qobject_cast<QSpinBox *>(binding.control)) {
            values.append({binding.setting->property, count->value()});
            continue;
        }
        if (auto *choice = qobject_cast<QComboBox *>(binding.control)) {
            values.append({binding.setting->property, choice->currentData().toString()});
            continue;
        }
        auto *field = qobject_cast<QLineEdit *>(binding.control);
        const QString text = binding.tidy ? binding.tidy(field->text()) : field->text();
        const SettingInput input = ParseSettingInput(*binding.setting, text);
        if (!input.error.isEmpty()) {
            RefuseField(dialog, field, input.error);
            return false;
        }
        values.append({binding.setting->property, input.value});
    }
    return true;
}
