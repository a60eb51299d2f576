#include "windows/TopicBar.h"

#include "text/IrcFormatting.h"
#include "text/TextLinks.h"
#include "windows/FormattedHtml.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>

TopicBar::TopicBar(QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("topicbar"));
    m_label->setObjectName(QStringLiteral("topiclabel"));
    m_label->setWordWrap(false);
    // Links by mouse only: a label that takes the keyboard focus would pull a minimized
    // window back up when the frame hands the focus round.
    m_label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // A long topic is cut at the window's edge, never widens the window: the tooltip has it all.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_label->setMinimumHeight(EditorHeight(font()));
    m_label->setFocusPolicy(Qt::NoFocus);
    m_label->installEventFilter(this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->addWidget(m_label);
    connect(m_label, &QLabel::linkActivated, this, &TopicBar::openLink);
    render();
}

// The height of a line editor in `font`, which the bar keeps while it shows the label: asked
// of one editor per font, not of an editor in every channel window.
int TopicBar::EditorHeight(const QFont &font)
{
    static QHash<QString, int> heights;
    const QString key = font.key();
    if (const auto known = heights.constFind(key); known != heights.cend())
        return known.value();
    QLineEdit probe;
    probe.setFont(font);
    return heights[key] = probe.sizeHint().height();
}

// Most topics are never edited: the editor is made on the first edit.
QLineEdit *TopicBar::ensureEditor()
{
    if (m_editor)
        return m_editor;
    m_editor = new QLineEdit(this);
    m_editor->setObjectName(QStringLiteral("topicedit"));
    m_editor->installEventFilter(this);
    m_editor->hide();
    layout()->addWidget(m_editor);
    connect(m_editor, &QLineEdit::returnPressed, this, [this] { endEdit(true); });
    return m_editor;
}

void TopicBar::setTopic(const QString &topic)
{
    m_topic = topic;
    render();
}

void TopicBar::setEditable(bool editable)
{
    m_editable = editable;
    if (!editable && isEditing())
        endEdit(false);
    render();
}

bool TopicBar::isEditing() const
{
    return m_editor && !m_editor->isHidden();
}

void TopicBar::render()
{
    // Without a topic the label is plain italic text: a rich-text label keeps a whole text
    // document, which an idle channel window does not need.
    QFont italic = font();
    italic.setItalic(m_topic.isEmpty());
    m_label->setFont(italic);
    m_label->setTextFormat(m_topic.isEmpty() ? Qt::PlainText : Qt::RichText);
    const quint32 background = palette().color(QPalette::Window).rgba();
    m_label->setText(m_topic.isEmpty() ? tr("No topic")
                                       : QStringLiteral("<span style=\"white-space:pre\">%1</span>")
                                             .arg(FormattedHtml(m_topic, background)));
    QString tip = StripFormatting(m_topic);
    if (m_editable)
        tip += (tip.isEmpty() ? QString() : QStringLiteral("\n\n")) + tr("Double-click to change the topic.");
    m_label->setToolTip(tip);
}

void TopicBar::beginEdit()
{
    if (!m_editable)
        return;
    ensureEditor()->setText(m_topic);
    m_label->hide();
    m_editor->show();
    m_editor->setFocus();
    m_editor->selectAll();
}

void TopicBar::endEdit(bool accept)
{
    if (!isEditing())
        return;
    const QString typed = m_editor->text();
    m_editor->hide();
    m_label->show();
    // The topic shows what the server confirms, not what was typed.
    if (accept && typed != m_topic)
        Q_EMIT topicEdited(typed);
}

void TopicBar::openLink(const QString &href)
{
    if (href.startsWith(QLatin1String("channel:"))) {
        Q_EMIT channelActivated(href.mid(8));
        return;
    }
    const QUrl url(href, QUrl::StrictMode);
    if (url.isValid() && IsLinkScheme(url.scheme()))
        QDesktopServices::openUrl(url);
}

bool TopicBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_label) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            beginEdit();
            return m_editable;
        }
    } else if (watched == m_editor && m_editor) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            endEdit(false);
            return true;
        }
        if (event->type() == QEvent::FocusOut)
            endEdit(false);
    }
    return QWidget::eventFilter(watched, event);
}

void TopicBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        render();
}
