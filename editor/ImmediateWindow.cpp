#include "editor/ImmediateWindow.h"

#include "windows/InputLine.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

ImmediateWindow::ImmediateWindow(std::function<QString(const QString &)> run, QWidget *parent)
    : QWidget(parent)
    , m_run(std::move(run))
    , m_output(new QPlainTextEdit(this))
    , m_input(new InputLine(QStringLiteral("ImmediateInput"), this))
{
    setObjectName(QStringLiteral("Immediate"));
    m_output->setObjectName(QStringLiteral("ImmediateOutput"));
    m_output->setReadOnly(true);
    m_output->setMaximumBlockCount(1000);
    m_output->setFont(QFont(QStringLiteral("Monospace")));
    m_output->setMaximumHeight(120);
    m_input->setPlaceholderText(QStringLiteral("A statement, or ? expression, run in the loaded scripts"));
    m_input->setToolTip(QStringLiteral("Runs in the scripts as loaded by the last Reset: save and reset to try edits"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new QLabel(QStringLiteral("Immediate"), this));
    layout->addWidget(m_output);
    layout->addWidget(m_input);
    connect(m_input, &InputLine::lineEntered, this, &ImmediateWindow::runLine);
}

void ImmediateWindow::runLine(const QString &line)
{
    if (line.trimmed().isEmpty())
        return;
    m_output->appendPlainText(QStringLiteral("> ") + line);
    const QString result = m_run ? m_run(line) : QString();
    if (!result.isEmpty())
        m_output->appendPlainText(result);
}
