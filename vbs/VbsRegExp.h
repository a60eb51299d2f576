// VBScript's RegExp object (New RegExp, CreateObject("VBScript.RegExp")) on QRegularExpression.
#pragma once

#include "vbs/VbsValue.h"

#include <QString>

namespace vbs {

Value newRegExp();

// The pattern in VBScript's syntax as a QRegularExpression pattern: ".", "^", "$" and "\u"
// keep their VBScript meaning.
QString translateRegExpPattern(const QString &pattern, bool multiline);

} // namespace vbs
