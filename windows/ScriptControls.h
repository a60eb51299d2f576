#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class ChildWindow;
class DccTransferWindow;
class InputLine;
class QLabel;
class QProgressBar;
class QTimer;
class RichTextView;

// What scripts reach of a window's controls. Each object belongs to its control (a child of
// it, made when a script first asks for it) and shows scripts only what the control is for,
// never the widget's own properties.

// An output view (RTB, chanrtb, messgrtb): its whole text, and AppendLine, the one way a line
// reaches a view, in a palette colour and the configured font.
class OutputViewScript : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("ScriptTypeName", "RichTextBox")
    // Every line, each ending in CR LF, so Len(Text) is where the next line starts.
    Q_PROPERTY(QString Text READ text)
public:
    OutputViewScript(RichTextView *view, ChildWindow *window);

    QString text() const;
    // Appends one line in palette colour `colourIndex` (0 to 15); without it, in CLR_CTCP as
    // the script output of SendFromScriptToWindow. Another colour is error 5.
    Q_INVOKABLE void AppendLine(const QString &text);
    Q_INVOKABLE void AppendLine(const QString &text, int colourIndex);

private:
    RichTextView *m_view;
    QPointer<ChildWindow> m_window;
};

// An input line (sendrtb, msendrtb): the text being typed.
class InputLineScript : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("ScriptTypeName", "RichTextBox")
    Q_PROPERTY(QString Text READ text WRITE setText)
public:
    explicit InputLineScript(InputLine *input);
    QString text() const;
    void setText(const QString &text);

private:
    InputLine *m_input;
};

// A transfer window's label (Label1 .. Label3).
class LabelScript : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("ScriptTypeName", "Label")
    Q_PROPERTY(QString Caption READ caption)
public:
    explicit LabelScript(QLabel *label);
    QString caption() const;

private:
    QLabel *m_label;
};

// A transfer window's progress (ProgressBar1), in bytes, whatever the bar's own scale.
class ProgressScript : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("ScriptTypeName", "ProgressBar")
    Q_PROPERTY(double Min READ minimum)
    Q_PROPERTY(double Max READ maximum)
    Q_PROPERTY(double Value READ value)
public:
    ProgressScript(QProgressBar *bar, DccTransferWindow *window);
    double minimum() const;
    double maximum() const;
    double value() const;

private:
    QPointer<DccTransferWindow> m_window;
};

// A transfer window's inactivity watchdog (Timer1).
class TimerScript : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("ScriptTypeName", "Timer")
    Q_PROPERTY(int Interval READ interval)
    Q_PROPERTY(bool Enabled READ enabled)
public:
    explicit TimerScript(QTimer *timer);
    int interval() const;
    bool enabled() const;

private:
    QTimer *m_timer;
};

// The script object of `control`, made on first use as its child.
template <class Script, class Control, class... Extra>
Script *ScriptObjectOf(Control *control, Extra... extra)
{
    if (auto *existing = control->template findChild<Script *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new Script(control, extra...);
}
