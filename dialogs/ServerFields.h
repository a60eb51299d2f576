#pragma once

#include "text/IniFile.h"

#include <QList>
#include <optional>
#include <QObject>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;

// The General page's fields for the server chosen in its server box: port, TLS, server
// password, SASL mechanism, account and SASL password, from and to its "[SERVER <host>]"
// section. Passwords are typed into masked fields and never shown. The fields are rows of the
// page's own form, so that they line up with the page's other fields.
class ServerFields : public QObject
{
    Q_OBJECT
public:
    // Adds the rows to `form`.
    explicit ServerFields(QFormLayout *form, QObject *parent = nullptr);

    // Shows the settings of `host` (empty: the fields are cleared and disabled). While the client
    // is connected to `host`, `connectedPort` is the port in use: the field shows it, and Apply
    // writes it only when the user edited it.
    void showServer(const QString &settingsPath, const QString &serverListPath, const QString &host,
                    std::optional<int> connectedPort = std::nullopt);
    // False, after telling the user, when the port is not 1 to 65535.
    bool check(QWidget *dialog) const;
    // What Apply writes for the host shown. The passwords go to the secret service when one
    // runs; otherwise they are written to the file, which is then made readable by its owner alone.
    QList<IniChange> changes() const;

private:
    void setEnabled(bool enabled);

    QString m_host;
    QString m_settingsPath;
    QLineEdit *m_port = nullptr;
    QString m_savedPort;   // the port in the file, when the field shows the one in use
    QCheckBox *m_tls = nullptr;
    QLineEdit *m_password = nullptr;
    QComboBox *m_sasl = nullptr;
    QLineEdit *m_account = nullptr;
    QLineEdit *m_saslPassword = nullptr;
    QLabel *m_secretNote = nullptr;   // shown while no secret service runs
};
