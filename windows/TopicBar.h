#pragma once

#include <QWidget>

class QFont;
class QLabel;
class QLineEdit;

// The bar over a channel's conversation: its topic with the formatting drawn and links live,
// the whole text as the tooltip. Where the user may set the topic, a double click (or
// beginEdit, for a menu entry) edits it in place: Enter hands the new text over, Escape or
// leaving the editor gives up.
class TopicBar : public QWidget
{
    Q_OBJECT
public:
    explicit TopicBar(QWidget *parent = nullptr);

    void setTopic(const QString &topic);
    QString topic() const { return m_topic; }
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }
    bool isEditing() const;
    // Opens the editor (nothing when the topic may not be changed).
    void beginEdit();

    QLabel *label() const { return m_label; }
    QLineEdit *editor() const { return m_editor; }   // null until the first edit

Q_SIGNALS:
    // The user entered a new topic (the text as typed; it may be empty, clearing the topic).
    void topicEdited(const QString &topic);
    // A "#channel" link was clicked.
    void channelActivated(const QString &channel);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    static int EditorHeight(const QFont &font);
    QLineEdit *ensureEditor();
    void render();
    void endEdit(bool accept);
    void openLink(const QString &href);

    QLabel *m_label;
    QLineEdit *m_editor = nullptr;
    QString m_topic;
    bool m_editable = false;
};
