#pragma once

#include "script/vbs/VbsValue.h"

namespace vbs {

// A new, empty Scripting.Dictionary.
Value newDictionary();

} // namespace vbs
