' If, Select Case, the loops, With, continuations and comments.
Dim i, j, s, n, d

If 1 = 1 Then s = "a" Else s = "b"
ok s = "a", "single-line If"
If 1 = 2 Then s = "x" : n = 1 Else s = "y" : n = 2
ok s = "y" And n = 2, "single-line Else with several statements"
If False Then
    s = 1
ElseIf True Then
    s = 2
Else
    s = 3
End If
ok s = 2, "ElseIf"

Function Classify(x)
    Select Case x
        Case 1, 2, 3
            Classify = "small"
        Case 4 To 9
            Classify = "medium"
        Case Is >= 10
            Classify = "large"
        Case Else
            Classify = "other"
    End Select
End Function
ok Classify(2) = "small", "Case with a list"
ok Classify(7) = "medium", "Case with To"
ok Classify(12) = "large", "Case Is"
Select Case LCase("B")
    Case "a" : s = 1
    Case "b", "c" : s = 2
End Select
ok s = 2, "Case with texts"
ok Classify(-1) = "other", "Case Else"

s = 0
For i = 1 To 10 : s = s + i : Next
ok s = 55 And i = 11, "For counts past the end"
s = ""
For i = 10 To 1 Step -3 : s = s & i & " " : Next
ok s = "10 7 4 1 ", "a negative Step"
s = 0
For i = 1 To 2 Step 0.5 : s = s + 1 : Next
ok s = 3, "a fractional Step"
s = 0
For i = 5 To 1 : s = s + 1 : Next
ok s = 0, "an empty range runs nothing"
s = 0
For i = 1 To 100
    If i > 5 Then Exit For
    s = s + i
Next
ok s = 15, "Exit For"
s = 0
For i = 1 To 3
    For j = 1 To 3
        If j = 2 Then Exit For
        s = s + 1
    Next
Next
ok s = 3, "Exit For leaves only the inner loop"

n = 0
Do While n < 5 : n = n + 1 : Loop
ok n = 5, "Do While"
n = 0
Do Until n = 3 : n = n + 1 : Loop
ok n = 3, "Do Until"
n = 10
Do : n = n + 1 : Loop While n < 5
ok n = 11, "Loop While runs the body once"
n = 0
Do : n = n + 1 : Loop Until n >= 4
ok n = 4, "Loop Until"
n = 0
Do
    n = n + 1
    If n = 7 Then Exit Do
Loop
ok n = 7, "Exit Do"
n = 0
While n < 3 : n = n + 1 : Wend
ok n = 3, "While ... Wend"
n = 0
Do
    While True
        n = n + 1
        If n = 2 Then Exit Do
    Wend
Loop
ok n = 2, "Exit Do from inside While"

s = ""
For Each i In Array("x", "y", "z") : s = s & i : Next
ok s = "xyz", "For Each over an array"

s = 1 + _
    2 + _
    3 ' a comment
ok s = 6, "line continuation"
Rem a whole-line comment
n = 1 : Rem after a separator
ok n = 1, "Rem comments"

Set d = CreateObject("Scripting.Dictionary")
With d
    .Add "k", "v"
    ok .Count = 1, "With member"
    ok .Item("k") = "v", "With method call"
End With
With Nothing
End With
ok True, "With Nothing runs while no member is used"
On Error Resume Next
With Nothing
    x = .Count
End With
ok Err.Number = 424, "a member of With Nothing is an error"
On Error GoTo 0
If False Then Const NEVER_RUN = 42
ok NEVER_RUN = 42, "a Const in code that never runs still exists"
Function ConstAfterUse()
    ConstAfterUse = LATE
    Exit Function
    Const LATE = "late"
End Function
ok ConstAfterUse() = "late", "a procedure's Const is set before its body runs"
