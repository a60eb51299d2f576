#pragma once

// Numeric replies by their names in RFC 1459 and RFC 2812, and in the IRCv3 registry for the
// later ones (whois extensions, WHOX, MONITOR, SASL).
namespace IrcNumeric {
// Registration
constexpr int RPL_WELCOME = 1;
constexpr int RPL_YOURHOST = 2;
constexpr int RPL_CREATED = 3;
constexpr int RPL_MYINFO = 4;
constexpr int RPL_ISUPPORT = 5;

// Whois, whowas and away
constexpr int RPL_WHOISCERTFP = 276;
constexpr int RPL_AWAY = 301;
constexpr int RPL_ISON = 303;
constexpr int RPL_UNAWAY = 305;
constexpr int RPL_NOWAWAY = 306;
constexpr int RPL_WHOISREGNICK = 307;
constexpr int RPL_WHOISUSER = 311;
constexpr int RPL_WHOISSERVER = 312;
constexpr int RPL_WHOISOPERATOR = 313;
constexpr int RPL_WHOWASUSER = 314;
constexpr int RPL_ENDOFWHO = 315;
constexpr int RPL_WHOISIDLE = 317;
constexpr int RPL_ENDOFWHOIS = 318;
constexpr int RPL_WHOISCHANNELS = 319;
constexpr int RPL_WHOISSPECIAL = 320;
constexpr int RPL_WHOISACCOUNT = 330;
constexpr int RPL_WHOISBOT = 335;
constexpr int RPL_WHOISACTUALLY = 338;
constexpr int RPL_ENDOFWHOWAS = 369;
constexpr int RPL_WHOISHOST = 378;
constexpr int RPL_WHOISMODES = 379;
constexpr int RPL_WHOISSECURE = 671;

// Channels
constexpr int RPL_LISTSTART = 321;
constexpr int RPL_LIST = 322;
constexpr int RPL_LISTEND = 323;
constexpr int RPL_CHANNELMODEIS = 324;
constexpr int RPL_CREATIONTIME = 329;
constexpr int RPL_NOTOPIC = 331;
constexpr int RPL_TOPIC = 332;
constexpr int RPL_TOPICWHOTIME = 333;
constexpr int RPL_INVITING = 341;
constexpr int RPL_WHOREPLY = 352;
constexpr int RPL_NAMREPLY = 353;
constexpr int RPL_WHOSPCRPL = 354;   // WHOX
constexpr int RPL_ENDOFNAMES = 366;
constexpr int RPL_BANLIST = 367;
constexpr int RPL_ENDOFBANLIST = 368;

// Message of the day
constexpr int RPL_MOTD = 372;
constexpr int RPL_MOTDSTART = 375;
constexpr int RPL_ENDOFMOTD = 376;

// Errors: 400 to 599
constexpr int FirstErrorReply = 400;
constexpr int LastErrorReply = 599;
constexpr int ERR_NOSUCHNICK = 401;
constexpr int ERR_NOSUCHCHANNEL = 403;
constexpr int ERR_CANNOTSENDTOCHAN = 404;
constexpr int ERR_UNKNOWNCOMMAND = 421;
constexpr int ERR_NOMOTD = 422;
constexpr int ERR_ERRONEUSNICKNAME = 432;
constexpr int ERR_NICKNAMEINUSE = 433;
constexpr int ERR_NICKCOLLISION = 436;
constexpr int ERR_NOTONCHANNEL = 442;
constexpr int ERR_USERONCHANNEL = 443;
constexpr int ERR_NOTREGISTERED = 451;
constexpr int ERR_NEEDMOREPARAMS = 461;
constexpr int ERR_ALREADYREGISTERED = 462;
constexpr int ERR_PASSWDMISMATCH = 464;
constexpr int ERR_YOUREBANNEDCREEP = 465;
constexpr int ERR_CHANNELISFULL = 471;
constexpr int ERR_INVITEONLYCHAN = 473;
constexpr int ERR_BANNEDFROMCHAN = 474;
constexpr int ERR_BADCHANNELKEY = 475;
constexpr int ERR_CHANOPRIVSNEEDED = 482;

// MONITOR
constexpr int RPL_MONONLINE = 730;
constexpr int RPL_MONOFFLINE = 731;
constexpr int RPL_MONLIST = 732;
constexpr int RPL_ENDOFMONLIST = 733;
constexpr int ERR_MONLISTFULL = 734;

// SASL
constexpr int RPL_LOGGEDIN = 900;
constexpr int RPL_LOGGEDOUT = 901;
constexpr int ERR_NICKLOCKED = 902;
constexpr int RPL_SASLSUCCESS = 903;
constexpr int ERR_SASLFAIL = 904;
constexpr int ERR_SASLTOOLONG = 905;
constexpr int ERR_SASLABORTED = 906;
constexpr int ERR_SASLALREADY = 907;
constexpr int RPL_SASLMECHS = 908;
} // namespace IrcNumeric
