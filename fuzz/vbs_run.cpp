// Any text as a script that is also run: the interpreter and its function library must report
// errors, never crash; runaway recursion must end as "Out of stack space", an endless loop or a
// run of slow statements at the time limit, a runaway allocation at the memory budget.
#include "vbs/VbsEngine.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString code = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    VbsEngine engine;
    engine.setTimeLimit(50);
    engine.setErrorHandler([](const VbsError &) {});
    engine.setAllowUI(true);
    engine.addCode(code);
    return 0;
}
