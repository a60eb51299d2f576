#pragma once

#include "vbs/VbsValue.h"

#include <utility>
#include <vector>

namespace vbs {

// A new Scripting.Dictionary, empty or holding the pairs in order (keys must differ).
Value newDictionary(const std::vector<std::pair<Value, Value>> &pairs = {});

} // namespace vbs
