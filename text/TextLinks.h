#pragma once

#include <QList>
#include <QStringView>

// Links in a line of plain text: URLs (http, https, ftp, irc, ircs), addresses starting with
// "www.", "mailto:" addresses and "#channel" names.
struct TextLink
{
    enum Kind { Url, Channel };
    int start = 0;
    int length = 0;
    Kind kind = Url;
    friend bool operator==(const TextLink &, const TextLink &) = default;
};

// In order of position. Punctuation that ends a sentence is not part of a link.
QList<TextLink> FindLinks(QStringView text);

// What a URL link opens: the link itself, or "https://" and the link for a "www." one.
QString LinkTarget(QStringView urlLink);

// Whether a URL of this scheme may be opened from a link: the schemes FindLinks finds (http,
// https, ftp, irc, ircs, mailto), in any letter case, and no other (no "file:" or "javascript:").
bool IsLinkScheme(QStringView scheme);
