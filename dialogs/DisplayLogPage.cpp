#include "dialogs/DisplayLogPage.h"

#include "core/ChatLog.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {
QString Trimmed(const QString &text)
{
    return text.trimmed();
}
} // namespace

DisplayLogPage::DisplayLogPage(QWidget *parent)
    : SetupPage(parent), m_logFolder(new QLineEdit)
{
    setObjectName(QStringLiteral("display_fr"));
    auto *form = new QFormLayout(this);
    m_fields.addChoice(form, "Theme", QStringLiteral("ThemeBox"),
                       {{QStringLiteral("Modern: <nick> text, nicks in a column"), QStringLiteral("modern")},
                        {QStringLiteral("Classic: <nick>   text, *** events"), QStringLiteral("classic")}});
    m_fields.addChoice(form, "ColourScheme", QStringLiteral("ColourSchemeBox"),
                       {{QStringLiteral("As the desktop"), QStringLiteral("system")},
                        {QStringLiteral("Light"), QStringLiteral("light")},
                        {QStringLiteral("Dark"), QStringLiteral("dark")}});
    m_fields.addChoice(form, "WindowLayout", QStringLiteral("LayoutBox"),
                       {{QStringLiteral("A list of the windows at the left"), QStringLiteral("tree")},
                        {QStringLiteral("Tabs above the window"), QStringLiteral("tabs")},
                        {QStringLiteral("Windows floating in the frame"), QStringLiteral("frame")}});
    QCheckBox *timeStamps = m_fields.addCheck(form, "ShowTimeStamps", QStringLiteral("TimeStampsCheck"));
    // An empty format is the usual one.
    QLineEdit *format = m_fields.addText(form, "TimeStampFormat", QStringLiteral("TimeStampFormat"),
                                         [](const QString &text) { return EffectiveTimeStampFormat(true, text); });
    format->setPlaceholderText(DefaultTimeStampFormat());
    format->setToolTip(QStringLiteral("HH hours, mm minutes, ss seconds, dd.MM.yyyy the date"));
    format->setEnabled(false);   // until the time stamps are shown
    connect(timeStamps, &QCheckBox::toggled, format, &QWidget::setEnabled);
    m_fields.addCheck(form, "StripCodes", QStringLiteral("StripCodesCheck"));
    QSpinBox *scrollback = m_fields.addCount(form, "ScrollbackLines", QStringLiteral("ScrollbackLines"));
    scrollback->setSingleStep(1000);
    scrollback->setSpecialValueText(QStringLiteral("Keep every line"));
    m_fields.addCheck(form, "LogEnabled", QStringLiteral("LogCheck"));

    m_logFolder->setObjectName(QStringLiteral("LogFolder"));
    m_logFolder->setPlaceholderText(QDir::toNativeSeparators(ChatLog::DefaultFolder()));
    m_fields.bindText(m_logFolder, "LogFolder", Trimmed);
    auto *browse = new QPushButton(QStringLiteral("Browse..."));
    browse->setObjectName(QStringLiteral("LogFolderBrowse"));
    connect(browse, &QPushButton::clicked, this, &DisplayLogPage::chooseLogFolder);
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(m_logFolder);
    folderRow->addWidget(browse);
    auto *folderLabel = new QLabel(FindSetting(u"LogFolder")->label);
    folderLabel->setBuddy(m_logFolder);
    form->addRow(folderLabel, folderRow);
}

void DisplayLogPage::chooseLogFolder()
{
    const QString current = m_logFolder->text().trimmed();
    const QString start = QFileInfo(current).isDir() ? current : QDir::homePath();
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Log Folder"), start);
    if (!folder.isEmpty())
        m_logFolder->setText(QDir::toNativeSeparators(folder));
}
