// The standard function library, registered by group into one table of built-ins.
#pragma once

#include "vbs/VbsInterp.h"

#include <vector>

namespace vbs {

using BuiltinList = std::vector<BuiltinDef>;
void addTextBuiltins(BuiltinList &list);
void addByteBuiltins(BuiltinList &list);     // AscB, ChrB, LenB ...
void addNumberBuiltins(BuiltinList &list);   // conversions, type tests, maths, number formats
void addDateBuiltins(BuiltinList &list);
void addSystemBuiltins(BuiltinList &list);   // arrays, MsgBox/InputBox, CreateObject, Err, engine info

// The Mid statement: Mid(target, start[, length]) = replacement overwrites characters of the
// string in target in place, never changing its length.
void assignMid(const Args &a, const Value &replacement);

// Helpers shared by the groups.
Value makeArray(std::vector<Value> items);
// The compare argument (vbBinaryCompare 0 / vbTextCompare 1) at index, binary when absent.
Qt::CaseSensitivity compareArg(const Args &a, int index);
// The optional first argument of InStr and InStrB: 1 when absent, else a position from 1 on.
qint32 inStrStart(const Args &a);
// A count or position argument: a Long that must not be negative (else "Invalid procedure call").
qint32 countArg(const Args &a, int index);

} // namespace vbs
