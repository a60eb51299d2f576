#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// An irc:// or ircs:// address as desktops hand it to the client:
//   irc://host[:port][/#channel[,#channel]]   (channels may be written without "#", or "%23")
struct IrcUrl {
    QString host;
    int port = 0;          // 0: not given
    bool tls = false;      // ircs://
    QStringList channels;
};

// Nothing for another scheme, an empty host or an unreadable port.
std::optional<IrcUrl> ParseIrcUrl(const QString &text);
