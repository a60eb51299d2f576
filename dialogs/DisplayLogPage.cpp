#include "dialogs/DisplayLogPage.h"

#include "core/ChatLog.h"
#include "core/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {
const QString DefaultFormat = QStringLiteral("[HH:mm]");

// A choice whose file value is the item's data; an unknown value selects the first item.
void Select(QComboBox *box, const QString &value)
{
    box->setCurrentIndex(std::max(0, box->findData(value.trimmed().toLower())));
}
} // namespace

DisplayLogPage::DisplayLogPage(QWidget *parent)
    : SetupPage(parent)
    , m_theme(new QComboBox)
    , m_colourScheme(new QComboBox)
    , m_timeStamps(new QCheckBox(QStringLiteral("Show the time before every line")))
    , m_timeStampFormat(new QLineEdit)
    , m_stripCodes(new QCheckBox(QStringLiteral("Leave out colours and styles that others send")))
    , m_scrollback(new QSpinBox)
    , m_logging(new QCheckBox(QStringLiteral("Write channels, private messages and DCC chats to log files")))
    , m_logFolder(new QLineEdit)
{
    setObjectName(QStringLiteral("display_fr"));
    m_theme->setObjectName(QStringLiteral("ThemeBox"));
    m_theme->addItem(QStringLiteral("Modern: <nick> text, nicks in a column"), QStringLiteral("modern"));
    m_theme->addItem(QStringLiteral("Classic: <nick>   text, *** events"), QStringLiteral("classic"));
    m_colourScheme->setObjectName(QStringLiteral("ColourSchemeBox"));
    m_colourScheme->addItem(QStringLiteral("As the desktop"), QStringLiteral("system"));
    m_colourScheme->addItem(QStringLiteral("Light"), QStringLiteral("light"));
    m_colourScheme->addItem(QStringLiteral("Dark"), QStringLiteral("dark"));
    m_timeStamps->setObjectName(QStringLiteral("TimeStampsCheck"));
    m_timeStampFormat->setObjectName(QStringLiteral("TimeStampFormat"));
    m_timeStampFormat->setPlaceholderText(DefaultFormat);
    m_timeStampFormat->setToolTip(QStringLiteral("HH hours, mm minutes, ss seconds, dd.MM.yyyy the date"));
    m_stripCodes->setObjectName(QStringLiteral("StripCodesCheck"));
    m_scrollback->setObjectName(QStringLiteral("ScrollbackLines"));
    m_scrollback->setRange(0, 100000000);
    m_scrollback->setSingleStep(1000);
    m_scrollback->setSpecialValueText(QStringLiteral("Keep every line"));
    m_logging->setObjectName(QStringLiteral("LogCheck"));
    m_logFolder->setObjectName(QStringLiteral("LogFolder"));
    m_logFolder->setPlaceholderText(QDir::toNativeSeparators(ChatLog::DefaultFolder()));
    auto *browse = new QPushButton(QStringLiteral("Browse..."));
    browse->setObjectName(QStringLiteral("LogFolderBrowse"));
    connect(browse, &QPushButton::clicked, this, &DisplayLogPage::chooseLogFolder);
    connect(m_timeStamps, &QCheckBox::toggled, m_timeStampFormat, &QWidget::setEnabled);

    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(m_logFolder);
    folderRow->addWidget(browse);
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Lines:"), m_theme);
    form->addRow(QStringLiteral("Colours:"), m_colourScheme);
    form->addRow(m_timeStamps);
    form->addRow(QStringLiteral("Time format:"), m_timeStampFormat);
    form->addRow(m_stripCodes);
    form->addRow(QStringLiteral("Lines kept per window:"), m_scrollback);
    form->addRow(m_logging);
    form->addRow(QStringLiteral("Log folder:"), folderRow);
}

void DisplayLogPage::fill(const QObject *client)
{
    const auto setting = [client](const char *property) { return client ? client->property(property) : QVariant(); };
    Select(m_theme, setting("Theme").toString());
    Select(m_colourScheme, setting("ColourScheme").toString());
    m_timeStamps->setChecked(setting("ShowTimeStamps").toBool());
    m_timeStampFormat->setEnabled(m_timeStamps->isChecked());
    // A file from before time stamps holds no format: the usual one is in use.
    const QString format = setting("TimeStampFormat").toString();
    m_timeStampFormat->setText(format.isEmpty() ? DefaultFormat : format);
    m_stripCodes->setChecked(setting("StripCodes").toBool());
    m_scrollback->setValue(setting("ScrollbackLines").toInt());
    m_logging->setChecked(setting("LogEnabled").toBool());
    m_logFolder->setText(setting("LogFolder").toString());
}

QList<IniChange> DisplayLogPage::changes() const
{
    const QString format = m_timeStampFormat->text().trimmed();
    return {
        {QStringLiteral("DISPLAY"), QStringLiteral("THEME"), m_theme->currentData().toString()},
        {QStringLiteral("DISPLAY"), QStringLiteral("COLORSCHEME"), m_colourScheme->currentData().toString()},
        {QStringLiteral("DISPLAY"), QStringLiteral("TIMESTAMPS"), YesNoText(m_timeStamps->isChecked())},
        {QStringLiteral("DISPLAY"), QStringLiteral("TIMESTAMPFORMAT"), format.isEmpty() ? DefaultFormat : format},
        {QStringLiteral("DISPLAY"), QStringLiteral("STRIPCODES"), YesNoText(m_stripCodes->isChecked())},
        {QStringLiteral("DISPLAY"), QStringLiteral("SCROLLBACK"), QString::number(m_scrollback->value())},
        {QStringLiteral("LOG"), QStringLiteral("LOGGING"), YesNoText(m_logging->isChecked())},
        {QStringLiteral("LOG"), QStringLiteral("LOGFOLDER"), m_logFolder->text().trimmed()},
    };
}

void DisplayLogPage::chooseLogFolder()
{
    const QString current = m_logFolder->text().trimmed();
    const QString start = QFileInfo(current).isDir() ? current : QDir::homePath();
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Log Folder"), start);
    if (!folder.isEmpty())
        m_logFolder->setText(QDir::toNativeSeparators(folder));
}
