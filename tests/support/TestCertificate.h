#pragma once

#include <QString>

// Makes a self-signed certificate (EC P-256, valid two days) for `name` and 127.0.0.1 with
// openssl, its key beside it unencrypted. Returns why it failed, or an empty text.
QString MakeTestCertificate(const QString &certificatePath, const QString &keyPath, const QString &name);
