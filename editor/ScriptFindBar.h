#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// The script editor's find and replace bar, below the text. It searches the document the text
// area shows, from the cursor on and round past the end; "Replace All" is one undo step.
// Enter finds the next match, Shift+Enter the one before, Escape hides the bar.
class ScriptFindBar : public QWidget
{
    Q_OBJECT
public:
    explicit ScriptFindBar(QPlainTextEdit *editor, QWidget *parent = nullptr);

    // Shows the bar with the find field focused (and the selected text in it, when there is one);
    // withReplace also shows the replace row.
    void open(bool withReplace);

    bool findNext(bool backwards = false);
    // Replaces the match that is selected (or finds one first), then finds the next.
    void replaceOne();
    // Replaces every match of the document; returns how many.
    int replaceAll();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool matches(const QString &selected) const;
    void tell(const QString &text, bool failed);

    QPlainTextEdit *m_editor;
    QLineEdit *m_find;
    QLineEdit *m_replace;
    QCheckBox *m_matchCase;
    QWidget *m_replaceRow;
    QLabel *m_status;
};
