#pragma once

#include <QString>

// A nick list that shows more about a member when the pointer rests on its row (account, real
// name). Nick lists without it simply do not show these.
class MemberTooltips
{
public:
    virtual ~MemberTooltips() = default;
    // A missing key changes nothing.
    virtual void setMemberTooltip(const QString &key, const QString &text) = 0;
    virtual QString memberTooltip(const QString &key) const = 0;
};
