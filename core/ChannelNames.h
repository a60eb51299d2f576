#pragma once

#include <QString>

// Whether a name is one a channel can have: a channel prefix ("#", "&", "+" or "!"), then no
// blank, comma, bell or other control character, and of a length servers use (they allow 50 to
// 200). The client opens channel windows only for such names.
bool IsChannelName(const QString &name);
