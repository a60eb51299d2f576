#pragma once

#include <QLatin1String>
#include <QString>
#include <QTest>

// Integration tests need a real IRC server. On a developer's machine without it they skip; on a
// CI machine (CI=true) the servers belong to the image, so a missing one fails the test instead
// of turning a broken image green.
//
//   REQUIRE_SERVER(NgircdServer);   // or InspircdServer: first thing in the test function

inline bool MissingServerFails()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

inline QString MissingServerMessage(const char *executable)
{
    return MissingServerFails() ? QStringLiteral("%1 is not installed, and CI=true requires it").arg(QLatin1String(executable))
                                : QStringLiteral("%1 is not installed").arg(QLatin1String(executable));
}

#define REQUIRE_SERVER(Server)                                                 \
    do {                                                                       \
        if (!Server::available()) {                                            \
            const QString missing_ = MissingServerMessage(Server::Executable); \
            if (MissingServerFails())                                          \
                QFAIL(qPrintable(missing_));                                   \
            QSKIP(qPrintable(missing_));                                       \
        }                                                                      \
    } while (false)
