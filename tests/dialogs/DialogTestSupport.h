#pragma once

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

// Writes `bytes` to `path` as they are (no line-end translation).
inline void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

inline QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Closes a modal window without answering it.
inline void Dismiss(QWidget *modal)
{
    if (auto *dialog = qobject_cast<QDialog *>(modal))
        dialog->reject();
    else
        modal->close();
}

// Answers the modal dialog that `trigger` opens: `answer` gets it once it is up and closes
// it, or returns false for a window it does not expect, which is then dismissed. Returns the
// class name of every modal window seen, so a test can also show that no other box came up.
inline QStringList AnswerModal(const std::function<void()> &trigger,
                               const std::function<bool(QWidget *)> &answer)
{
    QStringList seen;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            seen << QString::fromLatin1(modal->metaObject()->className());
            if (!answer(modal))
                Dismiss(modal);
        }
    });
    poll.start();
    trigger();
    poll.stop();
    return seen;
}

// Closes any modal window that `trigger` opens and reports their class names.
inline QStringList ModalWindowsOpenedBy(const std::function<void()> &trigger)
{
    return AnswerModal(trigger, [](QWidget *) { return false; });
}

// Accepts the message box that `trigger` opens and keeps its text in `told`; any other modal
// window is dismissed. Returns the class names seen, as AnswerModal does.
inline QStringList AcceptMessageBox(const std::function<void()> &trigger, QString &told)
{
    return AnswerModal(trigger, [&told](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return false;
        told = box->text();
        box->accept();
        return true;
    });
}
