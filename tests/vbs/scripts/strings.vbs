' String functions.
Dim parts, f, s, i
ok Len("hello") = 5 And IsNull(Len(Null)) And Len(123) = 3, "Len"
ok Left("hello", 2) = "he" And Right("hello", 3) = "llo" And Left("hi", 10) = "hi", "Left and Right"
ok Mid("hello", 2, 3) = "ell" And Mid("hello", 3) = "llo" And Mid("hello", 10) = "", "Mid"
ok InStr("hello", "l") = 3 And InStr(4, "hello", "l") = 4 And InStr("hello", "z") = 0, "InStr"
ok InStr(1, "HELLO", "l", vbTextCompare) = 3 And InStr("abc", "") = 1, "InStr text compare and empty"
ok IsNull(InStr(Null, "a")), "InStr of Null"
ok InStrRev("hello", "l") = 4 And InStrRev("hello", "l", 3) = 3 And InStrRev("hello", "z") = 0, "InStrRev"
ok Replace("a-b-c", "-", "+") = "a+b+c", "Replace"
ok Replace("a-b-c", "-", "+", 1, 1) = "a+b-c", "Replace with a count"
ok Replace("aAa", "a", "x", 1, -1, vbTextCompare) = "xxx", "Replace comparing text"
ok Replace("abcabc", "b", "", 3) = "cac", "Replace from a start drops the text before it"
parts = Split("a,b,,c", ",")
ok UBound(parts) = 3 And parts(2) = "" And parts(3) = "c", "Split keeps empty parts"
ok UBound(Split("")) = -1 And UBound(Split("a b c")) = 2, "Split of empty text and on blanks"
ok UBound(Split("a,b,c", ",", 2)) = 1 And Split("a,b,c", ",", 2)(1) = "b,c", "Split with a count"
ok Join(Array("a", "b", "c"), "-") = "a-b-c" And Join(Array("a", "b")) = "a b", "Join"
ok UCase("aBc") = "ABC" And LCase("aBc") = "abc", "UCase and LCase"
ok Trim("  x  ") = "x" And LTrim("  x ") = "x " And RTrim(" x  ") = " x", "trimming"
ok Space(3) = "   " And String(3, "ab") = "aaa" And String(2, 65) = "AA", "Space and String"
ok StrReverse("abc") = "cba", "StrReverse"
ok StrComp("a", "b") = -1 And StrComp("b", "a") = 1 And StrComp("A", "a", vbTextCompare) = 0, "StrComp"
ok StrComp("A", "a") = -1, "StrComp compares codes by default"
ok Asc("A") = 65 And AscW(ChrW(8364)) = 8364 And Chr(65) = "A", "Asc, AscW and Chr"
ok Chr(13) & Chr(10) = vbCrLf And vbTab = Chr(9) And vbLf = Chr(10) And vbCr = Chr(13), "line constants"
ok vbNullString = "" And Len(vbNullString) = 0, "vbNullString"
f = Filter(Array("apple", "banana", "cherry"), "an")
ok UBound(f) = 0 And f(0) = "banana", "Filter"
f = Filter(Array("apple", "banana", "cherry"), "an", False)
ok UBound(f) = 1 And f(1) = "cherry", "Filter excluding"
ok Hex(255) = "FF" And Hex(-1) = "FFFF" And Hex(CLng(-1)) = "FFFFFFFF" And Oct(8) = "10", "Hex and Oct"
s = ""
For i = 1 To 10000 : s = s & "x" : Next
ok Len(s) = 10000, "appending in a loop"
s = "ab"
s = s & s & s
ok s = "ababab", "appending the variable to itself"
On Error Resume Next
s = Space(2 ^ 30)
ok Err.Number = 14, "too long a string is refused"
Err.Clear
s = Space(-1)
ok Err.Number = 5, "a negative length"
Err.Clear
s = Left("abc", -1)
ok Err.Number = 5, "a negative count"

' The byte functions see a string as its UTF-16 code units, low byte first.
ok LenB("abc") = 6 And LenB("") = 0 And IsNull(LenB(Null)), "LenB"
ok AscB("A") = 65 And AscB(ChrW(&H1234)) = &H34 And ChrB(65) & ChrB(0) = "A", "AscB and ChrB"
ok LeftB("abc", 4) = "ab" And RightB("abc", 2) = "c" And MidB("abc", 3, 2) = "b", "LeftB, RightB, MidB"
ok AscB(MidB("abc", 2)) = 0 And LenB(MidB("abc", 2, 3)) = 3, "an odd byte count keeps its last byte"
ok InStrB("abc", "c") = 5 And InStrB(3, "abcabc", "a") = 7 And InStrB("abc", "z") = 0, "InStrB counts bytes"

Dim midTarget
midTarget = "abcdef"
Mid(midTarget, 2, 3) = "XYZW"
ok midTarget = "aXYZef", "the Mid statement replaces at most length characters"
Mid(midTarget, 5) = "12345"
ok midTarget = "aXYZ12", "the Mid statement never lengthens the string"
Mid(midTarget, 1) = "Q"
ok midTarget = "QXYZ12", "the Mid statement with a shorter replacement"
Sub MidByRef(s)
    Mid(s, 1, 1) = "z"
End Sub
MidByRef midTarget
ok midTarget = "zXYZ12", "the Mid statement on a ByRef parameter"
On Error Resume Next
Mid(midTarget, 7) = "x"
ok Err.Number = 5 And midTarget = "zXYZ12", "the Mid statement past the end"
Err.Clear
Const MID_CONST = "fixed"
Mid(MID_CONST, 1) = "x"
ok Err.Number = 501 And MID_CONST = "fixed", "the Mid statement cannot change a Const"
Err.Clear
On Error GoTo 0
