#pragma once

#include "text/InputHistory.h"

#include <QLineEdit>

// The single-line input of a conversation window (sendrtb, msendrtb) with its own history of
// ten lines: Down shows older lines (Pop), Up newer ones (UnPop), Enter hands the line to the
// window (lineEntered), then stores it in the history and empties the input.
class InputLine : public QLineEdit
{
    Q_OBJECT
public:
    explicit InputLine(const QString &objectName, QWidget *parent = nullptr);

    InputHistory &history() { return History; }

Q_SIGNALS:
    // The window does its own work with the line; the input stores and clears it afterwards.
    void lineEntered(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void recall(const QString &line);

    InputHistory History;
};
