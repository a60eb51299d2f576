#pragma once

#include "windows/ChildWindow.h"


class InputLine;
class NickList;
class QLabel;
class QMenu;
class RichTextView;
class TopicBar;

// The window of one joined channel: the topic bar, the conversation (chanrtb), the input
// (sendrtb), and the member list (nicklist) under the channel's modes and counts, with the
// member menu (on a row, and on a member's nick in the text). Its tag, registry key and tab key
// are the channel name; closing it leaves the channel.
//
// What the user asks for through the bars and menus comes out as command lines
// (commandRequested) and topic texts (topicEdited), for the session to carry out.
class ChannelWindow : public ChildWindow, public ChildWindowView<ChannelWindow, ChannelView>
{
    Q_OBJECT
    Q_CLASSINFO("ScriptTypeName", "chan")
    Q_PROPERTY(QObject *chanrtb READ chanrtbScript CONSTANT)
    Q_PROPERTY(QObject *sendrtb READ sendrtbScript CONSTANT)
    Q_PROPERTY(QObject *nicklist READ nicklistScript CONSTANT)
public:
    // The reason every kick from the member menu gives.
    static QString kickReason() { return QStringLiteral("Bye!"); }

    explicit ChannelWindow(MainWindow *frame);

    OutputView *output() override;
    NickListView *nickList() override;
    void setTopic(const QString &topic) override;
    void setTopicEditable(bool editable) override;
    void setChannelModes(const QString &modes) override;
    void activated() override;
    void clearOutputView() override;

    RichTextView *chanrtb() const { return m_output; }
    InputLine *sendrtb() const { return m_input; }
    QWidget *inputWidget() const override;
    NickList *nicklist() const { return m_nicks; }
    QMenu *nickMenu();   // mnu_nicklist
    TopicBar *topicBar() const { return m_topic; }
    QLabel *membersHeader() const { return m_header; }
    // The member menu made ready for `nick` (the entries that fit its status shown); its
    // entries act on that nick.
    QMenu *nickMenuFor(const QString &nick);
    // Built when first asked for: most of many channel windows never show theirs.
    QList<QMenu *> menus() override;

    // What scripts reach as chanrtb, sendrtb and nicklist.
    QObject *chanrtbScript();
    QObject *sendrtbScript();
    QObject *nicklistScript();
    // Scripts write into the window with this (in the CTCP colour).
    Q_INVOKABLE void UpdateMeFromScript(const QString &szLine);

Q_SIGNALS:
    // A command line the user chose from a menu or by a double click ("/query bob",
    // "/op #chan bob", "/kick #chan bob Bye!" ...), to run as if typed in this window.
    void commandRequested(const QString &line);
    // The user entered a new topic in the topic bar (a TOPIC line for this channel).
    void topicEdited(const QString &topic);

protected:
    void layoutControls(bool atLoad) override;
    void controlFocused() override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void enterPressed(const QString &text);
    void buildNickMenu();
    void popupNickMenu(const QString &nick, const QPoint &globalPos);
    // Asks for each command line, with {nick} and {channel} filled in for the menu's member;
    // nothing while the menu has no member.
    void requestForMenuNick(const QStringList &patterns);
    void updateHeader();

    TopicBar *m_topic;
    QLabel *m_header;
    RichTextView *m_output;
    InputLine *m_input;
    NickList *m_nicks;
    QMenu *m_nickMenu = nullptr;
    QString m_menuNick;   // the member the menu was opened for
    QString m_modes;
    bool m_headerPending = false;
    QList<QMenu *> m_menus;
    bool m_menusBuilt = false;
};
