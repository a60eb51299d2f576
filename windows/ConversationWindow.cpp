#include "windows/ConversationWindow.h"

#include "core/ClientManager.h"
#include "windows/Appearance.h"
#include "windows/InputLine.h"
#include "windows/RichTextView.h"
#include "windows/ScriptControls.h"
#include "windows/Twips.h"

QFont SmallInputFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(8.5);
    return font;
}

ConversationWindow::ConversationWindow(MainWindow *frame, const Design &design)
    : ChildWindow(frame, design.objectName, design.designCaption, design.minimize)
    , m_output(new RichTextView(design.outputName, this))
    , m_input(new InputLine(QStringLiteral("msendrtb"), this))
    , m_resizeTop(design.resizeTop)
{
    m_input->setFont(ConversationFont(design.inputFont));
    setUpOutput(m_output);
    watchFocus(m_input);
    setUpInput(m_input, m_output);
    connect(m_input, &InputLine::lineEntered, this, [this](const QString &text) { enterPressed(text); });
    setFocusProxy(m_input);
}

void ConversationWindow::layoutControls(bool atLoad)
{
    const int width = PixelsToTwips(this->width(), this);
    const int height = PixelsToTwips(this->height(), this);
    const int top = atLoad ? -50 : m_resizeTop;
    const int outputHeight = std::max(height - 255, 0);
    PlaceInTwips(m_output, 0, top, width, outputHeight);
    PlaceInTwips(m_input, 0, top + outputHeight, width, 375);
    if (!atLoad)
        m_output->setRightTextMargin(width > 200 ? TwipsToPixels(200, this) : 0);
}

void ConversationWindow::clearOutputView()
{
    m_output->clearLines();
}

QWidget *ConversationWindow::inputWidget() const
{
    return m_input;
}

QObject *ConversationWindow::outputScript()
{
    return ScriptObjectOf<OutputViewScript>(m_output, static_cast<ChildWindow *>(this));
}

QObject *ConversationWindow::inputScript()
{
    return ScriptObjectOf<InputLineScript>(m_input);
}
