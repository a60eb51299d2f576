// Argument lists of calls, evaluated into temporaries or passed by reference (private to the
// interpreter's source files).
#pragma once

#include "vbs/VbsInterp.h"

#include <memory>
#include <vector>

namespace vbs {

// Temporaries are constructed only when there are arguments: most calls have few or none.
struct ArgBuf {
    static constexpr int Inline = 6;
    ArgBuf() = default;
    ArgBuf(const ArgBuf &) = delete;
    ArgBuf &operator=(const ArgBuf &) = delete;
    ~ArgBuf()
    {
        if (n && !heapTemps)
            destroyInline();
    }
    void destroyInline() noexcept
    {
        for (int i = 0; i < n; ++i) temps[i].~Value();
    }

    void reserve(int count)
    {
        if (count > Inline) {
            heapTemps.reset(new Value[size_t(count)]);
            heapPtrs.reset(new Value *[size_t(count)]);
            temps = heapTemps.get();
            ptrs = heapPtrs.get();
        } else {
            for (int i = 0; i < count; ++i) new (&temps[i]) Value();
        }
        n = count;
    }

    // An array element passed to a procedure: copied in, and back out when the callee changed it.
    struct ElementArg {
        int index;
        const IdentExpr *array;
        std::vector<Value> subscripts;
        Value original;
    };
    std::vector<ElementArg> elements;

    alignas(Value) unsigned char raw[Inline * sizeof(Value)];
    Value *inlinePtrs[Inline];
    std::unique_ptr<Value[]> heapTemps;
    std::unique_ptr<Value *[]> heapPtrs;
    Value **ptrs = inlinePtrs;
    Value *temps = reinterpret_cast<Value *>(raw);
    int n = 0;
};

} // namespace vbs
