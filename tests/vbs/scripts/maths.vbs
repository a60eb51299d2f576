' Maths functions and number formats.
Dim r, x, allIn, i, y1, y2
ok Abs(-5) = 5 And Abs(2.5) = 2.5 And IsNull(Abs(Null)) And Abs(-32768) = 32768, "Abs"
ok Sgn(-3) = -1 And Sgn(0) = 0 And Sgn(7.5) = 1, "Sgn"
ok Sqr(16) = 4, "Sqr"
ok Round(Exp(1), 5) = 2.71828 And Round(Log(Exp(2)), 10) = 2, "Exp and Log"
ok Round(Sin(0), 10) = 0 And Round(Cos(0), 10) = 1 And Round(Tan(Atn(1)), 10) = 1, "trigonometry"
ok Round(4 * Atn(1), 5) = 3.14159, "pi"
ok Round(2.5) = 2 And Round(3.5) = 4 And Round(-2.5) = -2, "Round halves to even"
ok Round(0.125, 2) = 0.12 And Round(0.375, 2) = 0.38 And Round(1.2345, 2) = 1.23, "Round to places"
Randomize 1
r = Rnd
ok r >= 0 And r < 1, "Rnd is at least 0 and below 1"
allIn = True
For i = 1 To 1000
    r = Rnd
    If r < 0 Or r >= 1 Then allIn = False
Next
ok allIn And Rnd(0) = r, "Rnd stays in range; Rnd(0) repeats the last"
x = Rnd(-3) : y1 = Rnd
x = Rnd(-3) : y2 = Rnd
ok y1 = y2, "a negative argument restarts the sequence"
ok FormatNumber(1234.567) = "1,234.57" And FormatNumber(1234.567, 1) = "1,234.6", "FormatNumber"
ok FormatNumber(0.5, 2, False) = ".50", "FormatNumber without a leading digit"
ok FormatNumber(-3, 0, , True) = "(3)", "FormatNumber with parentheses"
ok FormatNumber(1234567, 0, , , False) = "1234567" And FormatNumber(-1234.5) = "-1,234.50", "FormatNumber grouping"
ok FormatPercent(0.256, 1) = "25.6%", "FormatPercent"
ok FormatCurrency(1234.5) = "$1,234.50" And FormatCurrency(-1.5) = "($1.50)", "FormatCurrency"
On Error Resume Next
x = Sqr(-1)
ok Err.Number = 5, "Sqr of a negative number"
Err.Clear
x = Log(0)
ok Err.Number = 5, "Log of 0"
Err.Clear
x = Exp(1000)
ok Err.Number = 6, "Exp overflow"
Err.Clear
x = 1 / 0
ok Err.Number = 11, "division by zero"
Err.Clear
x = 5 Mod 0
ok Err.Number = 11, "Mod by zero"
Err.Clear
x = 2147483647 * 2147483647 * 2147483647 * 1E+300
ok Err.Number = 6, "Double overflow"
ok FormatNumber(1234.5, 0) = "1,235" And FormatNumber(2.5, 0) = "3" And FormatNumber(-2.5, 0) = "-3", "FormatNumber rounds a half away from zero"
ok FormatNumber(1.005, 2) = "1.01" And FormatCurrency(0.125) = "$0.13" And FormatPercent(0.00125, 1) = "0.1%", "the half is found on the decimal digits"
ok FormatNumber(999.995, 2) = "1,000.00" And FormatNumber(0.004, 2) = "0.00", "rounding carries into a new digit"
ok Round(2.5) = 2 And Round(3.5) = 4 And CInt(2.5) = 2 And CInt(-2.5) = -2, "Round and CInt keep banker's rounding"
