#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <memory>

// What the message boxes opened during a test showed.
struct SeenBox {
    int count = 0;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Answers every message box that opens from now on with `button`, for as long as the caller
// keeps `seen`.
inline void answerBoxes(const std::shared_ptr<SeenBox> &seen, QMessageBox::StandardButton button)
{
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, weak = std::weak_ptr<SeenBox>(seen), button] {
        const std::shared_ptr<SeenBox> seen = weak.lock();
        if (!seen) {
            timer->deleteLater();
            return;
        }
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        ++seen->count;
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        seen->buttons = box->standardButtons();
        if (QAbstractButton *answer = box->button(button))
            answer->click();
        else
            box->reject();
    });
    timer->start(5);
}
