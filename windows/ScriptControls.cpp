#include "windows/ScriptControls.h"

#include "core/ClientManager.h"
#include "vbs/VbsEngine.h"
#include "windows/ChildWindow.h"
#include "windows/DccTransferWindow.h"
#include "windows/InputLine.h"
#include "windows/RichTextView.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>

OutputViewScript::OutputViewScript(RichTextView *view, ChildWindow *window)
    : QObject(view), m_view(view), m_window(window)
{
}

QString OutputViewScript::text() const
{
    QString text;
    for (int i = 0; i < m_view->lineCount(); ++i)
        text += m_view->lineText(i) + QStringLiteral("\r\n");
    return text;
}

void OutputViewScript::AppendLine(const QString &text)
{
    if (ClientManager *core = m_window ? m_window->client() : nullptr)
        core->AppendLine(m_view, text, core->CLR_CTCP);
}

void OutputViewScript::AppendLine(const QString &text, int colourIndex)
{
    constexpr int InvalidProcedureCall = 5;
    if (colourIndex < 0 || colourIndex > 15) {
        if (VbsEngine::inScript())
            VbsEngine::raiseInScript(InvalidProcedureCall, QStringLiteral("A colour is 0 to 15"));
        return;
    }
    if (ClientManager *core = m_window ? m_window->client() : nullptr)
        core->AppendLine(m_view, text, colourIndex);
}

InputLineScript::InputLineScript(InputLine *input) : QObject(input), m_input(input) {}

QString InputLineScript::text() const
{
    return m_input->text();
}

void InputLineScript::setText(const QString &text)
{
    m_input->setText(text);
}

LabelScript::LabelScript(QLabel *label) : QObject(label), m_label(label) {}

QString LabelScript::caption() const
{
    return m_label->text();
}

ProgressScript::ProgressScript(QProgressBar *bar, DccTransferWindow *window) : QObject(bar), m_window(window) {}

double ProgressScript::minimum() const
{
    return m_window ? double(m_window->progressMinimum()) : 0;
}

double ProgressScript::maximum() const
{
    return m_window ? double(m_window->progressMaximum()) : 0;
}

double ProgressScript::value() const
{
    return m_window ? double(m_window->progressValue()) : 0;
}

TimerScript::TimerScript(QTimer *timer) : QObject(timer), m_timer(timer) {}

int TimerScript::interval() const
{
    return m_timer->interval();
}

bool TimerScript::enabled() const
{
    return m_timer->isActive();
}
