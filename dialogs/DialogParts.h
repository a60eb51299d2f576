#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QCheckBox;
class QFormLayout;
class QLineEdit;
class QPushButton;


// Building blocks shared by the Setup, Add Server and Bot Setup dialogs. Every control gets
// its control name as its object name, so that tests and scripts find it by that name.

// Makes `window` a fixed-size top-level dialog window with `caption`. With a parent it stays
// on top of that window and out of the task bar.
void MakeFixedDialogWindow(QWidget *window, const QString &caption);

// A text box named `name` with its label `label` as the next row of `form`.
QLineEdit *AddTextField(QFormLayout *form, const QString &name, const QString &label,
                        const QString &text = QString());

QPushButton *MakeButton(const QString &name, const QString &caption, QWidget *parent = nullptr);
QCheckBox *MakeCheckBox(const QString &name, const QString &caption, QWidget *parent = nullptr);

// A field that must hold a whole number, and the label that names it to the user.
struct NumberField
{
    QLineEdit *field;
    QString label;
    int minimum;
    int maximum;
};

// Refuses what `field` holds: shows the page holding it (in a page stack or tab widget), says
// `message` in a box over `dialog` and puts the cursor into the field.
void RefuseField(QWidget *dialog, QLineEdit *field, const QString &message);

// Checks the fields in order. At the first whose text (blanks around it aside) is not a whole
// number in its range, shows its tab page (inside a QTabWidget), says in a box over `dialog`
// which field it is and what it needs, puts the cursor there and returns false.
bool CheckNumberFields(QWidget *dialog, const QList<NumberField> &fields);

// The control `name` inside `root` (tests and callers that only know the control name).
template<class T> T *ControlOf(const QWidget *root, const QString &name)
{
    return root->template findChild<T *>(name);
}
