#pragma once

#include <QWidget>

#include <functional>

class InputLine;
class QPlainTextEdit;

// The script editor's immediate pane: a line typed and entered runs at once in the loaded
// scripts' context, a statement ("Send ...", "x = 5") or "? expression", whose value is shown.
// Every entered line is echoed after "> ", then its result or error, if any. Up and Down
// recall earlier lines.
class ImmediateWindow : public QWidget
{
    Q_OBJECT
public:
    // `run` takes the line and gives what to show (empty: nothing).
    explicit ImmediateWindow(std::function<QString(const QString &line)> run, QWidget *parent = nullptr);

    InputLine *input() const { return m_input; }
    QPlainTextEdit *output() const { return m_output; }
    // Runs a line as if it had been typed and entered.
    void runLine(const QString &line);

private:
    std::function<QString(const QString &)> m_run;
    QPlainTextEdit *m_output;
    InputLine *m_input;
};
