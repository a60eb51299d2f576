// Parses a piece of code into a Unit; a syntax error is thrown as ScriptError with its line.
#pragma once

#include "vbs/VbsAst.h"

#include <memory>

namespace vbs {

std::shared_ptr<Unit> parseUnit(const QString &code);

} // namespace vbs
