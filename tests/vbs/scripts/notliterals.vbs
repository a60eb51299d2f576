' The literal forms of True and False that CBool reads work with Not and the other logical operators.
Echo Not "#TRUE#"
Echo Not "#FALSE#"
Echo VarType(Not "#true#")
Echo "#TRUE#" And 6
Echo "#FALSE#" Or 6
Echo Not "True"
Echo Not "False"
Echo Not "5"
Echo CBool("#TRUE#") & " " & CBool("#FALSE#")
If "#TRUE#" Then Echo "taken"
On Error Resume Next
Echo Not "#MAYBE#"
Echo Err.Number
