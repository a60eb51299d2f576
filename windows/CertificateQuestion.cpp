#include "windows/MainWindow.h"

#include <QMessageBox>
#include <QPushButton>

// The question about a server certificate that could not be verified.
WindowFactory::CertificateChoice MainWindow::askAboutCertificate(const QString &host, const QString &details)
{
    // Plain text: subject and issuer are the server's words.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Untrusted certificate"),
                    QStringLiteral("The certificate of %1 could not be verified.\n\n%2\n\n"
                                   "Connect anyway only if you know this is the right certificate.")
                        .arg(host, details),
                    QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("certificateQuestion"));
    box.setTextFormat(Qt::PlainText);
    QPushButton *once = box.addButton(QStringLiteral("Connect once"), QMessageBox::AcceptRole);
    QPushButton *always = box.addButton(QStringLiteral("Always trust this certificate"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    once->setObjectName(QStringLiteral("connectOnce"));
    always->setObjectName(QStringLiteral("alwaysTrust"));
    cancel->setObjectName(QStringLiteral("cancelCertificate"));
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == once)
        return CertificateChoice::ConnectOnce;
    if (box.clickedButton() == always)
        return CertificateChoice::AlwaysTrust;
    return CertificateChoice::Cancel;
}
