#pragma once

#include "windows/ChildWindow.h"

class InputLine;
class RichTextView;

// The input line's font of the console and DCC chat windows: MS Sans Serif 8.5 pt regular.
QFont SmallInputFont();

// A child window with an output view above a one-line input (console, message window, DCC
// chat): the layout in twips of the client area, the output's background and the input's font.
class ConversationWindow : public ChildWindow
{
    Q_OBJECT
    // For scripts: the input line; each kind names its output view (RTB or messgrtb).
    Q_PROPERTY(QObject *msendrtb READ inputScript CONSTANT)
public:
    struct Design {
        QString objectName, designCaption, outputName;
        Minimize minimize;
        // Top of the output view in the resize rule: -50 keeps its top border hidden (console,
        // DCC chat), 0 puts it at the top edge (message window). The load rule always uses -50.
        int resizeTop;
        QFont inputFont;
    };

    ConversationWindow(MainWindow *frame, const Design &design);

    RichTextView *outputView() const { return m_output; }
    void clearOutputView() override;
    InputLine *inputLine() const { return m_input; }
    QWidget *inputWidget() const override;
    // The script objects of the output view and the input line.
    QObject *outputScript();
    QObject *inputScript();

protected:
    void layoutControls(bool atLoad) override;
    // What Enter does with the typed line before the input stores and clears it.
    virtual void enterPressed(const QString &text) = 0;

private:
    RichTextView *m_output;
    InputLine *m_input;
    int m_resizeTop;
};
