Option Explicit
' Under Option Explicit ReDim declares the name it sizes, in the script and in a procedure.
ReDim list(3)
list(1) = "one"
Echo UBound(list) & " " & list(1)
ReDim Preserve list(5)
Echo UBound(list) & " " & list(1)

Sub Local()
    ReDim own(2)
    own(2) = "two"
    Echo UBound(own) & " " & own(2)
End Sub
Local

' A procedure's ReDim of a script-level array resizes that one.
Dim shared()
Sub Grow()
    ReDim shared(4)
End Sub
Grow
Echo UBound(shared)

' Other undeclared names still raise 500.
On Error Resume Next
undeclared = 1
Echo Err.Number
