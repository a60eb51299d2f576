// Script errors: VBScript's numbers and descriptions, thrown as C++ exceptions inside the engine.
#pragma once

#include <QString>

namespace vbs {

namespace err {
enum : int {
    InvalidCall = 5, Overflow = 6, OutOfMemory = 7, Subscript = 9, ArrayFixed = 10, DivByZero = 11,
    TypeMismatch = 13, OutOfStringSpace = 14, OutOfStack = 28, NotDefined = 35, PermissionDenied = 70,
    ObjectNotSet = 91, InvalidNull = 94, ObjectRequired = 424, CannotCreate = 429, NoMember = 438,
    NoAction = 445, ArgNotOptional = 449, WrongArgs = 450, NotCollection = 451, KeyExists = 457,
    Undefined = 500, IllegalAssign = 501, ClassNotDefined = 506, ElementNotFound = 32811,
    RegExpSyntax = 5017,
    CannotPerform = 17,   // also: a run stopped for going on too long
    // compilation errors
    Syntax = 1002, ExpectedColon = 1003, ExpectedLParen = 1005, ExpectedRParen = 1006,
    ExpectedIdent = 1010, ExpectedEquals = 1011, ExpectedIf = 1012, ExpectedTo = 1013,
    ExpectedEnd = 1014, ExpectedFunction = 1015, ExpectedSub = 1016, ExpectedThen = 1017,
    ExpectedWend = 1018, ExpectedLoop = 1019, ExpectedNext = 1020, ExpectedCase = 1021,
    ExpectedSelect = 1022, ExpectedExpression = 1023, ExpectedStatement = 1024,
    ExpectedEndOfStatement = 1025, ExpectedInteger = 1026, ExpectedWhileUntil = 1027,
    ExpectedWith = 1029, InvalidNumber = 1031, InvalidCharacter = 1032, UnterminatedString = 1033,
    InvalidMe = 1037, LoopWithoutDo = 1038, InvalidExit = 1039, InvalidForVariable = 1040,
    NameRedefined = 1041, MustBeFirst = 1042, ExpectedIn = 1046, ExpectedClass = 1047,
    MustBeInClass = 1048, ExpectedLetSetGet = 1049, ExpectedProperty = 1050,
    MultipleDefault = 1052, InitTermArgs = 1053, ExpectedLiteral = 1045,
};
}

// VBScript's description of an error number ("Unknown runtime error" when it has none).
QString errorDescription(int number);
bool isCompileError(int number);

struct ScriptError {
    int number = 0;
    QString description;
    QString source;   // empty: filled in from the number when reported
    int line = -1;    // 1-based line in the code piece, -1 until known
    int column = -1;
    const void *unit = nullptr; // the code piece the line belongs to
};

// Thrown when a run goes past its time limit (CannotPerform) or its memory budget (OutOfMemory).
// Not a ScriptError, so On Error Resume Next cannot swallow it: it unwinds to the outermost run,
// which reports it.
struct ScriptStopped {
    int number = err::CannotPerform;
};

[[noreturn]] void raise(int number);
[[noreturn]] void raise(int number, const QString &description);

} // namespace vbs
