#pragma once

#include <QFrame>

class QLabel;
class QLineEdit;

// The find bar of an output view: the text to find, previous and next, and whether it was found.
// Enter finds the next match, Shift+Enter the previous one, Escape closes the bar.
class OutputFindBar : public QFrame
{
    Q_OBJECT
public:
    explicit OutputFindBar(QWidget *parent);

    QLineEdit *edit() const { return m_edit; }
    QString term() const;
    void showResult(bool found);
    // Shows the bar with its text selected, ready for typing.
    void open();

Q_SIGNALS:
    // `fromMatch`: the text was edited, so the search starts at the current match itself.
    void findRequested(const QString &term, bool backwards, bool fromMatch);
    void closed();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLineEdit *m_edit;
    QLabel *m_result;
};
