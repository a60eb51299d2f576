#pragma once

#include "protocol/IrcProxy.h"

#include <QString>

#include <optional>

// A network's proxy as networks.ini keeps it: PROXY= "socks5 host:port", "http host:port",
// "system" or nothing (direct); PROXYUSER= its user. The password is a secret like the others.
QString ProxyText(const IrcProxySettings &proxy);
// Nothing, with the reason in `problem`, for a text that names no proxy.
std::optional<IrcProxySettings> ParseProxyText(const QString &text, QString *problem = nullptr);
// What keeps a proxy from being used: a host with blanks, a port outside 1..65535; "" when none.
QString ProxyProblem(const IrcProxySettings &proxy);
// "SOCKS5 proxy 127.0.0.1:1080", "HTTP proxy ...", "the system's proxy"; "" for none.
QString ProxyDescription(const IrcProxySettings &proxy);
