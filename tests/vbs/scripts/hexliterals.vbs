' A hex or octal literal takes the smallest type that holds its value, with or without the & suffix.
Echo VarType(&h10&) & " " & &h10&
Echo VarType(&hFFFFFFFF&) & " " & &hFFFFFFFF&
Echo VarType(&hFFFFFFFE&) & " " & &hFFFFFFFE&
Echo VarType(&hFFF&) & " " & &hFFF&
Echo VarType(&h8000&) & " " & &h8000&
Echo VarType(&h8000) & " " & &h8000
Echo VarType(&hFFFF) & " " & &hFFFF
Echo VarType(&hFFFF&) & " " & &hFFFF&
Echo VarType(&hFFFF8000&) & " " & &hFFFF8000&
Echo VarType(&h7FFFFFFF) & " " & &h7FFFFFFF
Echo VarType(&o177777&) & " " & &o177777&
Echo VarType(&o37777777777&) & " " & &o37777777777&
