' Operators and their precedence.
ok 2 + 3 * 4 = 14, "* before +"
ok -2 ^ 2 = 4 And -3 ^ 2 = 9 And 2 ^ -1 = 0.5 And 10 - 2 ^ 2 = 6, "a sign binds tighter than ^"
ok 2 ^ -1 = 0.5, "a negative exponent"
ok 2 ^ 3 ^ 2 = 64, "^ from the left"
ok 10 - 2 - 3 = 5, "- from the left"
ok 7 \ 2 = 3 And -7 \ 2 = -3, "integer division truncates"
ok 7 Mod 3 = 1 And -7 Mod 3 = -1, "Mod keeps the dividend's sign"
ok 7.6 \ 2 = 4 And 5.5 Mod 2 = 0, "\ and Mod round their operands first"
ok 2 * 3 Mod 4 = 2, "* before Mod"
ok 7 \ 2 * 2 = 1, "* before \"
ok 1 + 2 & 3 = "33" And "a" & 1 + 2 = "a3", "+ before &"
ok TypeName(5 \ 2) = "Integer" And TypeName(100000 \ 2) = "Long", "\ gives Integer or Long"
ok 3 * "2" = 6, "text in arithmetic"

ok (5 And 3) = 1 And (5 Or 3) = 7 And (5 Xor 3) = 6, "bitwise And Or Xor"
ok (Not 0) = -1 And (Not 5) = -6, "bitwise Not"
ok Not 1 = 2, "Not binds looser than ="
ok (True Eqv True) And Not (True Eqv False), "Eqv"
ok (False Imp False) And Not (True Imp False), "Imp"
ok True Or False And False, "And before Or"
ok (True Xor True Or True) = False, "Or before Xor"
ok IsNull(Null And True) And (Null And False) = False, "Null in And"
ok (Null Or True) = True And IsNull(Null Or False), "Null in Or"
ok IsNull(Not Null), "Not Null"

ok 10 > 9 And 9 >= 9 And 8 <= 9 And 8 <> 9, "numeric comparisons"
ok "10" < "9", "texts compare as texts"
ok 1 = 1.0, "Integer equals Double"

Dim a, b, c
Set a = CreateObject("Scripting.Dictionary")
Set b = a
ok a Is b, "Is on the same object"
ok Not (a Is CreateObject("Scripting.Dictionary")), "Is on different objects"
Set c = Nothing
ok c Is Nothing And Nothing Is Nothing, "Is Nothing"
ok &hFFFF& = 65535 And TypeName(&hFFFF&) = "Long" And &hFFFFFFFF& = -1, "the & suffix makes a hex literal a Long"
ok &hFFFF = -1 And TypeName(&hFFFF) = "Integer" And &h10000 = 65536, "hex literals without the suffix"
