// Any text as script code: the lexer and the parser must report a syntax error or build a
// tree, never crash or recurse without bound.
#include "vbs/VbsError.h"
#include "vbs/VbsLexer.h"
#include "vbs/VbsParser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString code = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        (void)vbs::tokenize(code);
    } catch (const vbs::ScriptError &) {
    }
    try {
        (void)vbs::parseUnit(code);
    } catch (const vbs::ScriptError &) {
    }
    return 0;
}
