#pragma once

#include <QByteArray>
#include <QList>

// A script's handlers for the further events (private message to disconnect): each calls the
// script's `recorder` Sub with the event's name and its arguments, joined by "|", e.g.
//     Sub onKickEvent(channel, nick, by, reason)
//         Note "kick|" & channel & "|" & nick & "|" & by & "|" & reason
//     End Sub
inline QByteArray FurtherEventHandlers(const QByteArray &recorder)
{
    struct Event
    {
        const char *sub;
        const char *name;
        QList<QByteArray> parameters;
    };
    const Event events[] = {
        {"onPrivateMessageEvent", "private", {"nick", "text"}},
        {"onNoticeEvent", "notice", {"nick", "target", "text"}},
        {"onNickChangeEvent", "nick", {"oldNick", "newNick"}},
        {"onKickEvent", "kick", {"channel", "nick", "by", "reason"}},
        {"onTopicEvent", "topic", {"channel", "nick", "topic"}},
        {"onModeEvent", "mode", {"target", "nick", "modes"}},
        {"onQuitEvent", "quit", {"nick", "reason"}},
        {"onConnectEvent", "connect", {"network"}},
        {"onDisconnectEvent", "disconnect", {"network"}},
    };
    QByteArray script;
    for (const Event &event : events) {
        script += QByteArray("Sub ") + event.sub + '(' + event.parameters.join(", ") + ")\n";
        script += "    " + recorder + " \"" + event.name + "|\" & " + event.parameters.join(" & \"|\" & ") + '\n';
        script += "End Sub\n";
    }
    return script;
}
