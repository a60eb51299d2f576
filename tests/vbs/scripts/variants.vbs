' Variant subtypes and the coercions between them.
ok TypeName(Empty) = "Empty" And VarType(Empty) = 0, "Empty"
ok TypeName(Null) = "Null", "Null"
ok TypeName(1) = "Integer", "a small literal is an Integer"
ok TypeName(32768) = "Long", "a larger literal is a Long"
ok TypeName(2147483648) = "Double", "a huge literal is a Double"
ok TypeName(1.5) = "Double", "a literal with a point is a Double"
ok TypeName("x") = "String" And TypeName(True) = "Boolean", "String and Boolean"
ok CInt(True) = -1 And CInt(False) = 0, "True is -1"
ok TypeName(#1/2/2020#) = "Date", "a date literal"
ok TypeName(Nothing) = "Nothing", "Nothing"
ok TypeName(Array(1)) = "Variant()" And VarType(Array(1)) = 8204, "an array"
ok TypeName(&HFF) = "Integer" And &HFFFF = -1 And &HFFFFFFFF = -1, "hexadecimal literals"

ok "1" + 1 = 2, "text plus a number adds"
ok TypeName("1" + 1) = "Double", "text plus a number is a Double"
ok "1" & 1 = "11", "& concatenates"
ok "a" + "b" = "ab", "text plus text concatenates"
ok TypeName(1 & 2) = "String", "& gives a String"
ok IsNull(Null + 1) And IsNull(1 - Null) And IsNull(Null * 2), "Null propagates through arithmetic"
ok IsNull(Null & Null), "Null & Null is Null"
ok Null & "x" = "x", "Null & text is the text"
ok Empty + 1 = 1 And TypeName(Empty + Empty) = "Integer", "Empty counts as 0"
ok Empty & "x" = "x", "Empty counts as empty text"
ok Empty = 0 And Empty = "", "Empty equals 0 and the empty text"

ok TypeName(32767 + 1) = "Long" And 32767 + 1 = 32768, "Integer overflows into Long"
ok TypeName(2147483647 + 1) = "Double" And 2147483647 + 1 = 2147483648, "Long overflows into Double"
ok TypeName(300 * 300) = "Long", "a product widens"
ok TypeName(-32767 - 2) = "Long", "a difference widens"
ok TypeName(CByte(200) + CByte(100)) = "Integer" And TypeName(CByte(1) + CByte(2)) = "Byte", "Byte arithmetic"
ok True + True = -2 And TypeName(True + True) = "Integer", "Boolean arithmetic is Integer"
ok TypeName(1 / 2) = "Double" And TypeName(4 / 2) = "Double", "/ gives a Double"
ok TypeName(2 ^ 2) = "Double", "^ gives a Double"

Dim v
ok IsEmpty(v), "a new variable is Empty"
v = Null
ok IsNull(v) And Not IsEmpty(v), "Null is not Empty"
ok IsNull(Null = Null) And IsNull(Null <> 1), "comparisons with Null are Null"

Dim n, s
n = 10
s = "10"
ok n < s, "a number sorts before a string"
ok s = 10 And n = "10", "a literal converts the other side"
ok "abc" < "abd" And "B" < "a", "text compares by code"

ok CStr(0.1 + 0.2) = "0.3", "15 significant digits"
ok CStr(1 / 3) = "0.333333333333333", "a third"
ok CStr(1E+20) = "1E+20" And CStr(0.00001) = "1E-05", "exponent form"
ok CStr(123456789012345) = "123456789012345", "long whole numbers stay plain"
ok CStr(-1.5) = "-1.5" And CStr(True) = "True", "CStr of a negative number and of True"

Class Labelled
    Public Default Property Get Text
        Text = "label"
    End Property
End Class
Class Plain
    Public Field
End Class
Dim withDefault, plainOne
Set withDefault = New Labelled
Set plainOne = New Plain
ok VarType(withDefault) = vbString And VarType(plainOne) = vbObject, "VarType of an object with a default property is its value's type"
ok VarType(Nothing) = vbObject And TypeName(withDefault) = "Labelled", "VarType of Nothing, TypeName of the object"
