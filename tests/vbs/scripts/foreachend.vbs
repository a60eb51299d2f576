' A completed For Each leaves its variable Empty; Exit For leaves it at the item reached.
Dim e, n
For Each e In Array(1, 2, 3)
    n = n + e
Next
Echo n & " " & VarType(e)

For Each e In Array("a", "b", "c")
    If e = "b" Then Exit For
Next
Echo e

e = "kept"
Dim empty0()
ReDim empty0(-1)
For Each e In empty0
Next
Echo VarType(e)

Dim d
Set d = CreateObject("Scripting.Dictionary")
d.Add "k1", 1
d.Add "k2", 2
For Each e In d
Next
Echo VarType(e)

Sub Loop1()
    Dim x
    For Each x In Array(4, 5)
    Next
    Echo "local " & VarType(x)
End Sub
Loop1
