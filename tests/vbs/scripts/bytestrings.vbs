' Byte strings keep their bytes, an odd final byte included.
Echo LenB(ChrB(65)) & " " & LenB(LeftB("abc", 3)) & " " & LenB(MidB("abc", 2, 3)) & " " & LenB(ChrB(65) & ChrB(66))
Echo AscW(ChrB(65) & ChrB(66))
Echo Len(ChrB(65)) & " " & Len(ChrB(65) & ChrB(66))
Echo AscB(ChrB(200)) & " " & AscB(RightB(ChrB(1) & ChrB(2) & ChrB(3), 1))
Dim s
s = ChrB(72) & ChrB(0) & ChrB(105) & ChrB(0)
Echo s & " " & Len(s) & " " & LenB(s)
s = ""
s = s & ChrB(65)
s = s & ChrB(66)
Echo AscW(s) & " " & LenB(s)
s = "x"
s = s & ChrB(65) & ChrB(66) & "y"
Echo LenB(s) & " " & Left(s, 1) & Mid(s, 3, 1) & " " & AscW(Mid(s, 2, 1))
' The odd byte travels with the value: through a variable, an array and an argument.
Function ByteLength(v)
    ByteLength = LenB(v)
End Function
Dim a
a = Array(LeftB("abcd", 5))
Echo ByteLength(a(0)) & " " & InStrB(a(0), ChrB(99))
' Odd strings joined with odd strings shift the bytes after them.
Echo LenB(ChrB(1) & "ab" & ChrB(2)) & " " & AscB(MidB(ChrB(1) & "ab", 2, 1))
