#include "dialogs/AddServerDialog.h"

#include "core/ServerList.h"
#include "dialogs/DialogParts.h"

#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

AddServerDialog::AddServerDialog(const QString &serversIniPath, QWidget *parent)
    : QWidget(parent), m_serversIniPath(serversIniPath)
{
    setObjectName(QStringLiteral("AddHost_dlg"));
    auto *form = new QFormLayout;
    m_host = AddTextField(form, QStringLiteral("Text1"), QStringLiteral("Server"));
    m_port = AddTextField(form, QStringLiteral("Text2"), QStringLiteral("Port"));

    auto *add = MakeButton(QStringLiteral("Command1"), QStringLiteral("Add"));
    auto *cancel = MakeButton(QStringLiteral("Command2"), QStringLiteral("Cancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(add);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    MakeFixedDialogWindow(this, QStringLiteral("Add Server"));

    connect(add, &QPushButton::clicked, this, &AddServerDialog::add);
    connect(cancel, &QPushButton::clicked, this, &QWidget::hide);
}

void AddServerDialog::add()
{
    if (!CheckNumberFields(this, {{m_port, QStringLiteral("Port"), 1, 65535}}))
        return;
    const QString host = m_host->text().trimmed();
    if (!AppendServer(m_serversIniPath, host, m_port->text().trimmed())) {
        // Listing a server that is not in the file would only vanish at the next start.
        QMessageBox::warning(this, QStringLiteral("Tarvex II"),
                             QStringLiteral("The server could not be added to %1.")
                                 .arg(QDir::toNativeSeparators(m_serversIniPath)));
        return;
    }
    Q_EMIT serverAdded(host);
    hide();
}
