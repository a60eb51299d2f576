' Conversion functions and type tests.
Dim x
ok CInt(2.5) = 2 And CInt(3.5) = 4 And CInt(-2.5) = -2, "CInt rounds halves to even"
ok CLng(1.5) = 2 And CLng(2.5) = 2, "CLng rounds halves to even"
ok TypeName(CInt("12")) = "Integer" And CInt("12") = 12, "CInt of text"
ok CDbl("1.5") = 1.5 And CDbl(" 2 ") = 2, "CDbl"
ok CStr(12) = "12" And TypeName(CStr(12)) = "String", "CStr"
ok CBool("True") And Not CBool("false") And CBool(5) And Not CBool(0) And CBool("1"), "CBool"
ok CByte(255) = 255 And TypeName(CByte(1)) = "Byte", "CByte"
ok TypeName(CSng(1.5)) = "Single" And TypeName(CDbl(1)) = "Double" And TypeName(CLng(1)) = "Long", "subtypes of the C functions"
ok Int(2.7) = 2 And Int(-2.7) = -3 And Fix(2.7) = 2 And Fix(-2.7) = -2, "Int floors, Fix truncates"
ok TypeName(Int(5)) = "Integer" And TypeName(Int(2.5)) = "Double", "Int keeps whole subtypes"
ok IsNumeric("12.5") And IsNumeric(" 3 ") And Not IsNumeric("abc") And IsNumeric(Empty) And Not IsNumeric(Null), "IsNumeric"
ok IsNumeric("&HFF") And IsNumeric("-1e3") And Not IsNumeric("1e"), "IsNumeric of hex and exponents"
ok IsEmpty(Empty) And Not IsEmpty("") And IsNull(Null), "IsEmpty and IsNull"
ok IsDate("2020-01-02") And IsDate("1/2/2020") And Not IsDate("hello"), "IsDate"
ok IsObject(Nothing) And Not IsObject(1), "IsObject"
ok VarType("a") = vbString And VarType(1) = vbInteger And VarType(1.5) = vbDouble And VarType(True) = vbBoolean, "VarType"
ok CDate("2020-01-02") = DateSerial(2020, 1, 2) And CDate("1/2/2020") = DateSerial(2020, 1, 2), "CDate of text"
ok CLng("&H10") = 16, "CLng of hex text"
On Error Resume Next
x = CInt(32768)
ok Err.Number = 6, "CInt overflow"
Err.Clear
x = CLng("x")
ok Err.Number = 13, "CLng of non-numeric text"
Err.Clear
x = CStr(Null)
ok Err.Number = 94, "CStr of Null"
Err.Clear
x = CByte(-1)
ok Err.Number = 6, "CByte below 0"
Err.Clear
x = CDate("not a date")
ok Err.Number = 13, "CDate of non-date text"
Err.Clear
x = CDate("1e300")
ok Err.Number = 6, "CDate of a number past the last date"
On Error GoTo 0
ok CBool("#TRUE#") = True And CBool("#false#") = False, "#TRUE# and #FALSE# convert to Boolean"
ok CDbl("1e-400") = 0, "a numeric text too small for a Double is 0"
