#pragma once

#include "text/InputHistory.h"
#include "text/TabCompleter.h"

#include <QLineEdit>
#include <QPointer>

#include <functional>

// The single-line input of a conversation window (sendrtb, msendrtb) with its own history of
// entered lines: Up shows the next older line, Down the next newer one, as in shells; Enter
// hands the line to the window (lineEntered), then stores it in the history and empties the input.
// It also completes nicks, channels and commands on Tab (the focus never leaves it), inserts
// formatting codes (Ctrl+B, K, U, I, O), scrolls its window's output on PgUp and PgDn, and sends
// pasted text of several lines as one line each.
class InputLine : public QLineEdit
{
    Q_OBJECT
public:
    explicit InputLine(const QString &objectName, QWidget *parent = nullptr);

    InputHistory &history() { return History; }

    // What Tab completes from, and what follows a nick completed at the start of the line.
    void setCompletion(std::function<CompletionCandidates()> candidates, std::function<QString()> nickSuffix);
    // The output view that PgUp and PgDn scroll.
    void setPageTarget(QWidget *output) { m_pageTarget = output; }
    // Asked before a paste of more than MaxLinesWithoutQuestion lines; true sends them.
    void setPasteQuestion(std::function<bool(int lineCount)> question) { m_pasteQuestion = std::move(question); }

    // Inserts `text` as a paste does: several lines go out one by one as if each was entered.
    void pasteText(const QString &text);

    static constexpr int MaxLinesWithoutQuestion = 5;

Q_SIGNALS:
    // The window does its own work with the line; the input stores and clears it afterwards.
    void lineEntered(const QString &text);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void recall(const QString &line);
    void enter(const QString &line);
    bool completeWord(bool backwards);
    static bool isCodeKey(const QKeyEvent *event);

    InputHistory History;
    TabCompleter m_completer;
    std::function<CompletionCandidates()> m_candidates;
    std::function<QString()> m_nickSuffix;
    std::function<bool(int)> m_pasteQuestion;
    QPointer<QWidget> m_pageTarget;
};
