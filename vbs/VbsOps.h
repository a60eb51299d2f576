// VBScript's operators over Variants: type promotion, overflow into wider types, Null propagation.
#pragma once

#include "vbs/VbsValue.h"

namespace vbs {

enum class BinOp : quint8 {
    Add, Sub, Mul, Div, IntDiv, Mod, Pow, Concat,
    Eq, Ne, Lt, Le, Gt, Ge, Is,
    And, Or, Xor, Eqv, Imp
};

Value arith(BinOp op, const Value &a, const Value &b);   // + - * / \ Mod ^
Value concat(const Value &a, const Value &b);
Value negate(const Value &a);
Value logical(BinOp op, const Value &a, const Value &b); // And Or Xor Eqv Imp
Value logicalNot(const Value &a);

// Compare result: -1, 0, 1, or CompareNull when either side is Null. A side marked literal
// converts the other side to its kind (a numeric literal against a string compares numbers).
constexpr int CompareNull = 2;
int compare(const Value &a, const Value &b, bool aLiteral = false, bool bLiteral = false, bool textCompare = false);
Value comparison(BinOp op, const Value &a, const Value &b, bool aLiteral, bool bLiteral);
bool sameObject(const Value &a, const Value &b);          // Is

} // namespace vbs
