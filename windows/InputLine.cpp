#include "windows/InputLine.h"

#include <QKeyEvent>
#include <QPointer>

InputLine::InputLine(const QString &objectName, QWidget *parent)
    : QLineEdit(parent)
{
    setObjectName(objectName);
    History.MallocStack(10);
}

void InputLine::recall(const QString &line)
{
    setText(line);
    end(false);
}

void InputLine::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Down:
        recall(History.Pop());
        return;
    case Qt::Key_Up:
        recall(History.UnPop());
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // The window's handling may close the window (a typed "/part", say): touch nothing after.
        QPointer<InputLine> alive(this);
        Q_EMIT lineEntered(text());
        if (!alive)
            return;
        History.Push(text());
        clear();
        return;
    }
    default:
        QLineEdit::keyPressEvent(event);
    }
}
