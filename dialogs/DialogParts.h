#pragma once

#include <QString>
#include <QWidget>

class QCheckBox;
class QFormLayout;
class QFrame;
class QLineEdit;
class QPushButton;
class QTabWidget;


// Building blocks shared by the Setup, Add Server and Bot Setup dialogs. Every control gets
// its control name as its object name, so that tests and scripts find it by that name.

// Makes `window` a fixed-size top-level dialog window with `caption`. With a parent it stays
// on top of that window and out of the task bar.
void MakeFixedDialogWindow(QWidget *window, const QString &caption);

// Appends a page with `caption` to `tabs`; the page is a frame named `frameName`.
QFrame *AddPage(QTabWidget *tabs, const QString &caption, const QString &frameName);

// A text box named `name` with its label `label` as the next row of `form`.
QLineEdit *AddTextField(QFormLayout *form, const QString &name, const QString &label,
                        const QString &text = QString());

QPushButton *MakeButton(const QString &name, const QString &caption, QWidget *parent = nullptr);
QCheckBox *MakeCheckBox(const QString &name, const QString &caption, QWidget *parent = nullptr);

// The control `name` inside `root` (tests and callers that only know the control name).
template<class T> T *ControlOf(const QWidget *root, const QString &name)
{
    return root->template findChild<T *>(name);
}
