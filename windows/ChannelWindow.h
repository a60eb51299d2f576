#pragma once

#include "windows/ChildWindow.h"

#include <functional>

class InputLine;
class NickList;
class QMenu;
class RichTextView;

// The window of one joined channel: the conversation (chanrtb), the input (sendrtb) and the
// member list (nicklist) with its operator and DCC menu. Its tag, registry key and tab key are
// the channel name; closing it leaves the channel.
class ChannelWindow : public ChildWindow, public ChildWindowView<ChannelWindow, ChannelView>
{
    Q_OBJECT
    Q_CLASSINFO("ScriptTypeName", "chan")
public:
    // The reason every kick from the member menu gives.
    static QString kickReason() { return QStringLiteral("Bye!"); }

    explicit ChannelWindow(MainWindow *frame);

    OutputView *output() override;
    NickListView *nickList() override;
    void activated() override;
    void clearOutputView() override;

    RichTextView *chanrtb() const { return m_output; }
    InputLine *sendrtb() const { return m_input; }
    NickList *nicklist() const { return m_nicks; }
    // Both built when first asked for: most of many channel windows never show them.
    QMenu *nickMenu();   // mnu_nicklist
    QList<QMenu *> menus() override;

    // Scripts write into the window with this (in the CTCP colour).
    Q_INVOKABLE void UpdateMeFromScript(const QString &szLine);

protected:
    void layoutControls(bool atLoad) override;
    void controlFocused() override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void enterPressed(const QString &text);
    void buildNickMenu();
    // Runs `action` with the selected member's bare nick; nothing without a selected row.
    void withSelectedNick(const std::function<void(ClientManager &, const QString &)> &action);
    // Hands prefix + the selected member's bare nick to the command interpreter.
    void runCommand(const QString &prefix);

    RichTextView *m_output;
    InputLine *m_input;
    NickList *m_nicks;
    QMenu *m_nickMenu = nullptr;
    QList<QMenu *> m_menus;
    bool m_menusBuilt = false;
};
