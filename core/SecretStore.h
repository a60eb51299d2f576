#pragma once

#include <QString>

#include <functional>
#include <optional>

// The passwords of the "[SERVER <host>]" sections (PASSWORD, SASLPASSWORD) and of the networks: in the desktop's
// secret service when one runs; otherwise they stay in tarvex2.ini, which is then made readable
// by its owner alone. A secret is never logged or shown.
namespace SecretStore {

// True when a secret service answers on the session bus.
bool serviceAvailable();

// The secret of `key` of the host's section from the secret service; nothing when there is no
// service, no such secret, or the service does not answer within a few seconds.
std::optional<QString> read(const QString &host, const QString &key);

// Stores the secret there (an empty one is deleted). False when there is no service or it failed.
bool write(const QString &host, const QString &key, const QString &secret);

// The same for the secrets of any section, stored under "<section>/<KEY>" (the server ones
// above are those of "SERVER <host in lower case>"; networks use "NETWORK <name in lower case>").
std::optional<QString> readSection(const QString &section, const QString &key);
bool writeSection(const QString &section, const QString &key, const QString &secret);

// Makes the file readable and writable by its owner alone.
void restrictToOwner(const QString &path);

// What the user is told when passwords stay in the file for want of a secret service.
QString noServiceNote();
// Where the note goes (the client's console); without one it goes nowhere.
void setNoteReporter(std::function<void(const QString &note)> report);
// A password is kept in the file now (a connection read one from it, Setup wrote one there):
// the first time in a run, and only while no secret service runs, the reporter gets the note.
void notePasswordInFile();

} // namespace SecretStore
