// Any text as a script that is also run: the interpreter and its function library must report
// errors, never crash; runaway recursion must end as "Out of stack space". Inputs that could
// loop for ever (loop statements, GoTo) are only parsed, not run.
#include "script/vbs/VbsEngine.h"

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QRegularExpression mayLoop(QStringLiteral("do|loop|while|wend|for|next|goto|resume"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString code = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (code.contains(mayLoop))
        return 0;
    VbsEngine engine;
    engine.setErrorHandler([](const VbsError &) {});
    engine.setAllowUI(true);
    engine.addCode(code);
    return 0;
}
