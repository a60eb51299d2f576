#pragma once

#include <QObject>
#include <QStringList>

// A bot user object as scripts see it: its name and a way to answer that user.
class BotUserStandIn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString User MEMBER User)
public:
    Q_INVOKABLE void Send(const QString &line) { sent.append(line); }
    QString User = QStringLiteral("alice");
    QStringList sent;
};
