// Splits a piece of code into tokens; each keeps its line and column.
#pragma once

#include "vbs/VbsValue.h"

#include <QString>
#include <vector>

namespace vbs {

enum class Tok : quint8 { Word, Number, String, Date, Op, EndOfStatement, EndOfCode };

// Reserved words; contextual ones (Step, Preserve, Get, Let, In, Error, Explicit, Default,
// Resume) stay Words and are matched by their lower-case text.
enum class Kw : quint8 {
    None, And, ByRef, ByVal, Call, Case, Class, Const, Dim, Do, Each, Else, ElseIf, Empty, End, Eqv,
    Erase, Exit, False, For, Function, GoTo, If, Imp, Is, Loop, Me, Mod, New, Next, Not, Nothing,
    Null, On, Option, Or, Private, Property, Public, ReDim, Select, Set, Sub, Then, To, True, Until,
    Wend, While, With, Xor
};

struct Token {
    Tok kind = Tok::EndOfCode;
    Kw kw = Kw::None;
    bool spaceBefore = false;
    int line = 1;
    int column = 1;
    QString text;   // as written (operators: the operator)
    QString lower;  // words: lower-case text
    Value value;    // literals
};

// Throws ScriptError (a compilation error with line and column) on a lexical error.
std::vector<Token> tokenize(const QString &code);

} // namespace vbs
