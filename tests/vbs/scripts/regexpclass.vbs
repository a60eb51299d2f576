' A script's own class named RegExp comes before the built-in one.
Class RegExp
    Public Kind
End Class
Dim own
Set own = New RegExp
own.Kind = "mine"
ok TypeName(own) = "RegExp" And own.Kind = "mine", "a script's own RegExp class wins"
ok TypeName(CreateObject("VBScript.RegExp")) = "IRegExp2", "CreateObject still makes the built-in one"
' Used before the class statement, inside another class and in executed text, it is still the script's.
Function MakeEarly()
    Set MakeEarly = New regexp
End Function
ok TypeName(MakeEarly()) = "RegExp" And IsEmpty(MakeEarly().Kind), "New RegExp in a procedure"
Class Maker
    Public Function Make()
        Set Make = New RegExp
    End Function
End Class
Dim maker
Set maker = New Maker
maker.Make().Kind = "x"
ok TypeName(maker.Make()) = "RegExp", "New RegExp in a class method"
Execute "Set own = New RegExp: own.Kind = ""executed"""
ok own.Kind = "executed", "New RegExp in executed text"
On Error Resume Next
own.Pattern = "a"
ok Err.Number = 438, "the script's class has no Pattern"
