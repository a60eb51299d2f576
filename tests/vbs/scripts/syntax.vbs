' Constructs the language accepts that are easy to get wrong: blanks before parentheses,
' names that look reserved, procedures in unusual places and on one line.
Dim arr(2), total
arr (1) = 5
ok arr(1) = 5 And IsEmpty(arr(0)), "a blank before ( still indexes at the start of a statement"
arr (2) = arr (1) + 1
ok arr(2) = 6, "blank-separated indexes on both sides"

Function LocalProperty()
    Dim property
    property = 3
    LocalProperty = property
End Function
ok LocalProperty() = 3, "Property as a variable name"
Function Property(n)
    Property = n * 2
End Function
ok Property(4) = 8, "Property as a procedure name"
Class Property2
    Public Property
    Public Function Twice(property)
        Twice = property * 2
    End Function
End Class
Dim p2
Set p2 = New Property2
p2.Property = 21
ok p2.Property = 21 And p2.Twice(4) = 8, "Property as a field and a parameter"
Class Property
    Public Value
End Class
Dim p3
Set p3 = New Property
p3.Value = "class"
ok p3.Value = "class", "Property as a class name"

Function Twin() : Twin = "first" : End Function
Function Twin() : Twin = "second" : End Function
ok Twin() = "second", "of two procedures of one name the last one wins"

If True Then
    Function InsideIf()
        InsideIf = "defined"
    End Function
End If
If False Then
    Sub NeverRunBlock()
    End Sub
End If
ok InsideIf() = "defined", "procedures defined inside an If block at top level"

Sub OneLine() total = total + 1 End Sub
OneLine
OneLine
ok total = 2, "a one-line Sub"
Sub AfterColon(x) : If x Then total = 10 : End Sub
AfterColon True
ok total = 10, "End Sub after a single-line If on the same line"

Function Dbl(x) : Dbl = x * 2 : End Function
Dim y, x
y = ((Array(7)))(0)
ok y = 7, "an index applied to a parenthesised call"
x = 4
Call (((Dbl))) ((x))
ok (Dbl)(5) = 10, "a parenthesised callee"

Class Remarks
    Public [rem]
End Class
Dim r
Set r = New Remarks
r.rem = "kept"
ok r.rem = "kept", "rem as a member name after a dot"

ok TypeName(Me) = "Object", "Me at top level is the script"
ok 1e-400 = 0 And TypeName(1e-400) = "Double", "a literal too small for a Double is 0"

ok 2 + 2 = 4, "ok (1) = 1, ""text"" stays a call"
ok (1) = 1, "a call whose first argument is in parentheses"
