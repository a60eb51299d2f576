#pragma once

#include "core/SettingDescriptors.h"

#include <QList>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QObject;
class QSpinBox;
class QWidget;

// The controls of Setup that show one setting each, bound to the setting's descriptor: the
// control's caption, range and validation come from the descriptor, its object name is the
// control name scripts and tests know it by.
class SettingFields
{
public:
    // Tidies a text before it is shown, checked and written (trimming, say).
    using Tidy = std::function<QString(const QString &)>;

    // A text box as the next row of `form`, labelled with the setting's caption.
    QLineEdit *addText(QFormLayout *form, const char *property, const QString &controlName, Tidy tidy = {});
    // A check box with the setting's caption as its text.
    QCheckBox *addCheck(QFormLayout *form, const char *property, const QString &controlName);
    // A number box with the setting's range.
    QSpinBox *addCount(QFormLayout *form, const char *property, const QString &controlName);
    // One caption and file value per item of a choice (a Text setting).
    struct Choice
    {
        QString caption;
        QString value;
    };
    // A list of choices; a value the file holds that is none of them shows the first.
    QComboBox *addChoice(QFormLayout *form, const char *property, const QString &controlName,
                         const QList<Choice> &choices);
    // A text box placed by the caller.
    void bindText(QLineEdit *field, const char *property, Tidy tidy = {});

    // Shows the settings of `client` (the object whose properties hold them; null: none).
    void fill(const QObject *client) const;
    // The value of every field. At the first field that its setting refuses, shows the field's
    // page, says in a box over `dialog` which field it is and what it needs, puts the cursor
    // there and returns false.
    bool collect(QWidget *dialog, QList<SettingValue> &values) const;

private:
    struct Binding
    {
        const SettingDescriptor *setting;
        QWidget *control;
        Tidy tidy;
    };
    const SettingDescriptor &descriptor(const char *property) const;
    QList<Binding> m_bindings;
};
