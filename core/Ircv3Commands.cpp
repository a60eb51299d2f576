// Commands the later IRCv3 capabilities add or change: /setname, and /whois sent labelled.

#include "core/ClientManager.h"

#include "core/CommandTable.h"
#include "core/Ircv3Events.h"

bool ClientManager::cmdSetname(const CommandArgs &args)
{
    m_ircv3->setRealName(args.rest);
    return true;
}

// Labelled (labeled-response), the replies to two /whois at once never mix.
bool ClientManager::cmdWhois(const CommandArgs &args)
{
    m_ircv3->sendLabeled(QStringLiteral("WHOIS :") + args.rest);
    return true;
}
