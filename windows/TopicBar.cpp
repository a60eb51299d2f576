#include "windows/TopicBar.h"

#include "text/IrcFormatting.h"
#include "text/TextLinks.h"
#include "windows/FormattedHtml.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>

TopicBar::TopicBar(QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
    , m_editor(new QLineEdit(this))
{
    setObjectName(QStringLiteral("topicbar"));
    m_label->setObjectName(QStringLiteral("topiclabel"));
    m_editor->setObjectName(QStringLiteral("topicedit"));
    m_label->setTextFormat(Qt::RichText);
    m_label->setWordWrap(false);
    // Links by mouse only: a label that takes the keyboard focus would pull a minimized
    // window back up when the frame hands the focus round.
    m_label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // A long topic is cut at the window's edge, never widens the window: the tooltip has it all.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_label->setMinimumHeight(m_editor->sizeHint().height());
    m_label->setFocusPolicy(Qt::NoFocus);
    m_label->installEventFilter(this);
    m_editor->installEventFilter(this);
    m_editor->hide();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->addWidget(m_label);
    layout->addWidget(m_editor);
    connect(m_label, &QLabel::linkActivated, this, &TopicBar::openLink);
    connect(m_editor, &QLineEdit::returnPressed, this, [this] { endEdit(true); });
    render();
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
    return !m_editor->isHidden();
}

void TopicBar::render()
{
    const quint32 background = palette().color(QPalette::Window).rgba();
    m_label->setText(m_topic.isEmpty() ? QStringLiteral("<i>%1</i>").arg(tr("No topic").toHtmlEscaped())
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
    m_editor->setText(m_topic);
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
    } else if (watched == m_editor) {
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
    if (event->type() == QEvent::PaletteChange)
        render();
}
