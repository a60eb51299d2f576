#pragma once

#include <QString>

#include <functional>

// A nick list that shows more about a member when the pointer rests on its row (account, real
// name). The text is asked of its source when shown, so nothing is kept or updated per line.
// Nick lists without it simply do not show these.
class MemberTooltips
{
public:
    using Source = std::function<QString(const QString &nick)>;
    virtual ~MemberTooltips() = default;
    virtual void setMemberTooltipSource(Source source) = 0;
    // What the member's row shows now; "" for a nick that is not in the list or without a source.
    virtual QString memberTooltip(const QString &key) const = 0;
};
