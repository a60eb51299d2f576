' Sub, Function, ByRef and ByVal, Call, Exit, recursion, scopes.
Sub AddOne(x)
    x = x + 1
End Sub
Sub AddOneByVal(ByVal x)
    x = x + 1
End Sub
Dim a
a = 1
AddOne a
ok a = 2, "parameters are ByRef by default"
AddOneByVal a
ok a = 2, "ByVal works on a copy"
Call AddOne(a)
ok a = 3, "Call passes ByRef"
AddOne (a)
ok a = 3, "parentheses around an argument pass a copy"

Function Twice(n)
    Twice = n * 2
End Function
ok Twice(21) = 42, "a Function's result"
ok TWICE(2) = 4 And twice(3) = 6, "names ignore case"

Function Early(n)
    Early = "start"
    If n > 0 Then Exit Function
    Early = "end"
End Function
ok Early(1) = "start" And Early(0) = "end", "Exit Function"
Sub EarlySub(r)
    r = 1
    Exit Sub
    r = 2
End Sub
EarlySub a
ok a = 1, "Exit Sub"

Function Fact(n)
    If n <= 1 Then Fact = 1 Else Fact = n * Fact(n - 1)
End Function
ok Fact(10) = 3628800, "recursion"
Function NoResult()
End Function
ok IsEmpty(NoResult()), "a Function that assigns nothing returns Empty"
Function Counter()
    Counter = 1
    Counter = Counter + 1
End Function
ok Counter() = 2, "the Function's name reads the result so far"

Dim g
g = "global"
Sub Shadow()
    Dim g
    g = "local"
End Sub
Shadow
ok g = "global", "Dim in a procedure makes a local"
Sub SetGlobal()
    g = "changed"
End Sub
SetGlobal
ok g = "changed", "procedures reach globals"
Sub MakeImplicit()
    implicitLocal = 5
End Sub
MakeImplicit
ok IsEmpty(implicitLocal), "an undeclared name in a procedure is local to it"

Sub Fill(arr)
    arr(0) = "filled"
End Sub
Dim ar(1)
Fill ar
ok ar(0) = "filled", "arrays are passed ByRef"
Sub Swap(p, q)
    Dim t
    t = p : p = q : q = t
End Sub
Dim x1, x2
x1 = "a" : x2 = "b"
Swap x1, x2
ok x1 = "b" And x2 = "a", "swap through ByRef parameters"
Sub Chain(v)
    AddOne v
End Sub
a = 10
Chain a
ok a = 11, "a ByRef parameter passed on stays a reference"
Function Sum3(p, q, r)
    Sum3 = p + q + r
End Function
ok Sum3(1, 2, 3) = 6, "three arguments"
Dim arr2
arr2 = Array(3, 1, 2)
Swap arr2(0), arr2(1)
ok arr2(0) = 1 And arr2(1) = 3, "array elements are passed ByRef"
Sub SetFirst(v)
    arr2(0) = "set inside"
End Sub
SetFirst arr2(0)
ok arr2(0) = "set inside", "an element left unchanged by the callee is not written back"
Sub SwapIn2D(m)
    Swap m(0, 0), m(1, 1)
End Sub
ReDim grid(1, 1)
grid(0, 0) = "a" : grid(1, 1) = "b"
SwapIn2D grid
ok grid(0, 0) = "b" And grid(1, 1) = "a", "two-dimensional elements ByRef"
Const LIMIT = 10
Function LocalConst()
    Const INNER = "in"
    On Error Resume Next
    INNER = "changed"
    LocalConst = INNER & Err.Number
End Function
ok LocalConst() = "in501", "a local Const cannot be assigned"
On Error Resume Next
LIMIT = 11
ok LIMIT = 10 And Err.Number = 501, "a global Const cannot be assigned"
On Error GoTo 0

' GetRef: a procedure as a value, called later.
Function AddTwo(a, b)
    AddTwo = a + b
End Function
Dim refCalls
Sub Bump()
    refCalls = refCalls + 1
End Sub
Dim adder, bumper, table
Set adder = GetRef("AddTwo")
ok adder(2, 3) = 5 And TypeName(adder) = "Object", "a GetRef result is callable"
Set bumper = GetRef("bump")
bumper
Call bumper()
ok refCalls = 2, "a Sub through GetRef, with and without Call"
Set table = CreateObject("Scripting.Dictionary")
table.Add "add", adder
ok table("add")(10, 5) = 15, "a stored GetRef result"
On Error Resume Next
Set adder = GetRef("NoSuchProcedure")
ok Err.Number = 5, "GetRef of an unknown name"
Err.Clear
On Error GoTo 0
