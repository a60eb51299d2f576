#pragma once

// A realistic mix of server lines: mostly channel chatter, some membership traffic, numerics,
// notices, PING, a tagged line and a Latin-1 one.

#include <QByteArray>
#include <QList>

inline QList<QByteArray> ircLineMix(int count)
{
    static const QByteArray kinds[] = {
        ":alice!~alice@host-1.example.net PRIVMSG #tarvex :has anyone tried the new build yet?\r\n",
        ":bob!bob@2001:db8::7 PRIVMSG #tarvex :yes, works fine here : no complaints so far\r\n",
        ":carol!~c@gateway/web/irccloud.com/x-abcdefgh PRIVMSG #linux :\001ACTION looks around\001\r\n",
        ":dave!~dave@198.51.100.4 JOIN #tarvex\r\n",
        ":erin!erin@203.0.113.9 PART #tarvex :see you later\r\n",
        ":frank!~f@host.example.org QUIT :Ping timeout: 240 seconds\r\n",
        ":irc.example.net 353 me = #tarvex :@alice +bob carol dave erin frank grace heidi ivan judy\r\n",
        ":ChanServ!ChanServ@services. MODE #tarvex +o alice\r\n",
        ":irc.example.net NOTICE me :*** You are connected using a secure connection\r\n",
        ":alice!~alice@host-1.example.net PRIVMSG me :hi, got a minute?\r\n",
        "PING :irc.example.net\r\n",
        "@time=2026-12-22T03:00:00.000Z;msgid=abc123 :grace!g@host PRIVMSG #tarvex :tagged message\r\n",
        ":heidi!h@host PRIVMSG #tarvex :caf\xe9 au lait, s'il vous pla\xeet\r\n",
        ":irc.example.net 372 me :- Welcome to the example network, please be nice\r\n",
    };
    // Chatter dominates: the first two kinds appear several times per round.
    static const int weights[] = {5, 5, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1};
    QList<QByteArray> lines;
    lines.reserve(count);
    while (lines.size() < count) {
        for (int k = 0; k < int(std::size(kinds)) && lines.size() < count; ++k) {
            for (int w = 0; w < weights[k] && lines.size() < count; ++w)
                lines.append(kinds[k]);
        }
    }
    return lines;
}
