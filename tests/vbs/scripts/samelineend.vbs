' An End statement may follow a statement on the same line.
Class A
    Public x End Class
Class B
    Dim x End Class
Class C
    Public Function F(): F = 7 End Function End Class
Class D
    Public Property Get P(): P = "p" End Property End Class
Class E
    Public Sub S(): Echo "in E" End Sub End Class
Sub Say(): Echo "in" End Sub
Sub Twice(t): Echo t: Echo t End Sub
Sub Nothing0(): Say End Sub

Dim o
Set o = New A: o.x = 1: Echo TypeName(o) & " " & o.x
Set o = New B: o.x = 2: Echo TypeName(o) & " " & o.x
Set o = New C: Echo o.F()
Set o = New D: Echo o.P
Set o = New E: o.S
Say
Twice "again"
Nothing0
