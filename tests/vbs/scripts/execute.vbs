' Eval, Execute and ExecuteGlobal run code given as text at global scope.
Dim counter, x
counter = 1
ok Eval("1 + 2 * 3") = 7, "Eval of an expression"
ok Eval("counter = 1"), "= in Eval compares"
ExecuteGlobal "Function Added(n)" & vbCrLf & "Added = n + counter" & vbCrLf & "End Function"
ok Added(1) = 2, "ExecuteGlobal defines procedures"
Execute "counter = counter + 10"
ok counter = 11, "Execute runs statements"
On Error Resume Next
Execute "x = ("
ok Err.Number = 1023, "a syntax error in the given code is raised here"
Err.Clear
x = Eval("1 / 0")
ok Err.Number = 11, "a run-time error in Eval"
Err.Clear
ok TypeName(CCur(1.5)) = "Currency" And CCur(1.23456) = 1.2346, "CCur rounds to four places"
On Error GoTo 0
Function LocalScope()
    Dim inner
    inner = 5
    Execute "inner = inner * 2"
    LocalScope = Eval("inner + 1")
End Function
ok LocalScope() = 11, "Execute and Eval see the caller's local variables"
Dim shadow
shadow = "global"
Function GlobalScope()
    Dim shadow
    shadow = "local"
    ExecuteGlobal "shadow = shadow & ""!"""
    GlobalScope = shadow
End Function
ok GlobalScope() = "local" And shadow = "global!", "ExecuteGlobal sees only the globals"
Dim i, total
total = 0
For i = 1 To 2000
    total = total + Eval("i")
Next
ok total = 2001000, "Eval in a loop"
