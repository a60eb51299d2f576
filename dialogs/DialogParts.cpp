#include "dialogs/DialogParts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

void MakeFixedDialogWindow(QWidget *window, const QString &caption)
{
    window->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                           | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    window->setWindowTitle(caption);
    if (QLayout *layout = window->layout())
        layout->setSizeConstraint(QLayout::SetFixedSize);
}

QFrame *AddPage(QTabWidget *tabs, const QString &caption, const QString &frameName)
{
    auto *frame = new QFrame(tabs);
    frame->setObjectName(frameName);
    tabs->addTab(frame, caption);
    return frame;
}

QLineEdit *AddTextField(QFormLayout *form, const QString &name, const QString &label,
                        const QString &text)
{
    auto *field = new QLineEdit(text);
    field->setObjectName(name);
    auto *caption = new QLabel(label);
    caption->setBuddy(field);
    form->addRow(caption, field);
    return field;
}

QPushButton *MakeButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

QCheckBox *MakeCheckBox(const QString &name, const QString &caption, QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}
