// What the script fixtures see of the test: ok(condition, message) and Echo(text).
#pragma once

#include <QObject>
#include <QStringList>

class ScriptTestHost : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void ok(bool condition, const QString &message)
    {
        ++checks;
        if (!condition)
            failures << message;
    }
    Q_INVOKABLE void Echo(const QString &text) { output << text; }

    int checks = 0;
    QStringList failures;
    QStringList output;
};
