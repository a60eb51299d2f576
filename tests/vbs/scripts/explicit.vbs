' Option Explicit makes undeclared names an error.
Option Explicit
Dim declared, y
declared = 1
ok declared = 1, "declared variables work"
On Error Resume Next
undeclared = 5
ok Err.Number = 500 And Err.Description = "Variable is undefined", "assigning an undeclared name"
Err.Clear
y = undeclaredToo + 1
ok Err.Number = 500, "reading an undeclared name"
