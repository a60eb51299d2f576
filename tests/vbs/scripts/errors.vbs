' On Error Resume Next and the Err object.
Dim x, o, n, hit
On Error Resume Next
x = 1 / 0
ok Err.Number = 11, "Division by zero"
ok Err.Description = "Division by zero", "the description"
ok Err.Source = "Microsoft VBScript runtime error", "the source"
Err.Clear
ok Err.Number = 0 And Err.Description = "", "Clear"
x = CInt("abc")
ok Err.Number = 13, "Type mismatch"
Err.Clear
x = CInt(40000)
ok Err.Number = 6, "Overflow"
Err.Clear
o.Foo
ok Err.Number = 424, "Object required"
Err.Clear
Set o = CreateObject("Scripting.Dictionary")
o.NoSuchMethod
ok Err.Number = 438, "Object doesn't support this property or method"
Err.Clear
NoSuchSub 1
ok Err.Number = 35, "Sub or Function not defined"
Err.Clear
Set o = CreateObject("No.Such.Thing")
ok Err.Number = 429, "an unknown object"
Err.Clear
Err.Raise vbObjectError + 1, "MySource", "my text"
ok Err.Number = vbObjectError + 1 And Err.Source = "MySource" And Err.Description = "my text", "Raise with all parts"
Err.Clear
Err.Raise 9
ok Err.Description = "Subscript out of range", "Raise fills in the description"
Err.Clear

Sub Fails()
    Err.Raise 1234, , "from a Sub"
    ok False, "not reached: the Sub stops at the error"
End Sub
Fails
ok Err.Number = 1234 And Err.Description = "from a Sub", "an error in a callee reaches the caller's handler"
Err.Clear
Sub Guarded()
    On Error Resume Next
    x = 1 / 0
    ok Err.Number = 11, "a Sub handles its own error"
End Sub
Guarded
Function Safe()
    On Error Resume Next
    Err.Raise 5
    Safe = Err.Number
End Function
ok Safe() = 5, "a Function reports a handled error"

n = 0
n = n + 1
Err.Raise 1
n = n + 1
ok n = 2, "Resume Next continues with the next statement"
hit = 0
For x = 1 To 3
    hit = hit + 1
    Err.Raise 5
Next
ok hit = 3, "inside a loop the next statement is in the loop"

On Error GoTo 0
ok Err.Number = 0, "On Error GoTo 0 clears Err"
If Err Then ok False, "Err's default member is Number"
