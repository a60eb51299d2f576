' A script's own class named RegExp comes before the built-in one.
Class RegExp
    Public Kind
End Class
Dim own
Set own = New RegExp
own.Kind = "mine"
ok TypeName(own) = "RegExp" And own.Kind = "mine", "a script's own RegExp class wins"
ok TypeName(CreateObject("VBScript.RegExp")) = "IRegExp2", "CreateObject still makes the built-in one"
