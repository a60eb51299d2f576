#include "dialogs/DialogParts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QStackedWidget>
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

namespace {
bool HoldsNumberIn(const QString &text, int minimum, int maximum)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok && value >= minimum && value <= maximum;
}

// Brings the page holding `field` to the front of every page stack (or tab widget) around it.
void ShowPageOf(QWidget *field)
{
    for (QWidget *page = field; page && page->parentWidget(); page = page->parentWidget()) {
        auto *stack = qobject_cast<QStackedWidget *>(page->parentWidget());
        if (!stack)
            continue;
        if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()))
            tabs->setCurrentWidget(page);
        else
            stack->setCurrentWidget(page);
    }
}
} // namespace

void RefuseField(QWidget *dialog, QLineEdit *field, const QString &message)
{
    ShowPageOf(field);
    QMessageBox::warning(dialog, dialog->windowTitle(), message);
    field->setFocus();
    field->selectAll();
}

bool CheckNumberFields(QWidget *dialog, const QList<NumberField> &fields)
{
    for (const NumberField &number : fields) {
        if (HoldsNumberIn(number.field->text(), number.minimum, number.maximum))
            continue;
        RefuseField(dialog, number.field,
                    QStringLiteral("\"%1\" needs a whole number from %2 to %3.")
                        .arg(number.label)
                        .arg(number.minimum)
                        .arg(number.maximum));
        return false;
    }
    return true;
}
