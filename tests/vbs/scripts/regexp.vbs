' RegExp: its properties, Test, Execute and Replace, the Matches and SubMatches collections.
Dim re, ms, m, seen, created, x
Set re = New RegExp
ok re.Pattern = "" And Not re.Global And Not re.IgnoreCase And Not re.Multiline, "a new RegExp"
ok TypeName(re) = "IRegExp2", "TypeName of a RegExp"
Set created = CreateObject("VBScript.RegExp")
created.Pattern = "b+"
ok created.Test("abbc") And Not created.Test("ac"), "CreateObject(""VBScript.RegExp"")"

re.Pattern = "(\w+)@(\w+)\.com"
ok re.Test("mail bob@example.com now"), "Test finds a match anywhere"
Set ms = re.Execute("a@b.com, cc@dd.com")
ok ms.Count = 1 And ms(0).Value = "a@b.com", "without Global, Execute finds the first match only"
re.Global = True
Set ms = re.Execute("a@b.com, cc@dd.com")
ok ms.Count = 2 And ms.Item(1).Value = "cc@dd.com" And ms(1).FirstIndex = 9 And ms(1).Length = 9, "Global: every match, with its position"
ok ms(0).SubMatches.Count = 2 And ms(0).SubMatches(0) = "a" And ms(1).SubMatches.Item(1) = "dd", "SubMatches"
ok ms(1) = "cc@dd.com" And VarType(ms(1)) = vbString, "a Match's default is its Value"
seen = ""
For Each m In ms : seen = seen & m.FirstIndex & ";" : Next
ok seen = "0;9;", "For Each over Matches"
ok re.Execute("none").Count = 0, "no match: an empty collection"

ok re.Replace("x@y.com and p@q.com", "$2/$1") = "y/x and q/p", "Replace with $1 and $2"
ok re.Replace("<x@y.com>", "[$&|$`|$'|$$]") = "<[x@y.com|<|>|$]>", "Replace with $&, $`, $' and $$"
ok re.Replace("x@y.com", "$3$12$0") = "$3x2$0", "a $ that names no group stays"
re.Pattern = "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)"
ok re.Replace("abcdefghijk", "$11-$10-$1") = "k-j-a", "two-digit group numbers"
re.Pattern = "a*"
ok re.Replace("baaac", "-") = "-b--c-", "empty matches advance"
re.Global = False
ok re.Replace("aab", "x") = "xb", "without Global, Replace changes the first match"

re.Pattern = "(a)|(b)"
Set m = re.Execute("b")(0)
ok IsEmpty(m.SubMatches(0)) And m.SubMatches(1) = "b", "a group that took no part is Empty"

re.Pattern = "HELLO"
ok Not re.Test("say hello"), "case counts by default"
re.IgnoreCase = True
ok re.Test("say hello"), "IgnoreCase"

re.Pattern = "^b$"
ok Not re.Test("a" & vbLf & "b") And Not re.Test("b" & vbLf), "^ and $ are the ends of the text without Multiline"
re.Multiline = True
ok re.Test("a" & vbLf & "b") And re.Test("a" & vbCrLf & "b" & vbCr), "Multiline: ^ and $ at line ends"
re.Pattern = "a.c"
ok re.Test("abc") And Not re.Test("a" & vbCr & "c") And Not re.Test("a" & vbLf & "c"), ". matches no line end"
re.Pattern = "\u0041\x42[^\]]"
ok re.Test("ABc") And Not re.Test("AB]"), "\u and \x escapes, a class with ]"

On Error Resume Next
re.Pattern = "(unclosed"
x = re.Test("x")
ok Err.Number = 5017, "a bad pattern is error 5017"
Err.Clear
re.Pattern = "*"
Set ms = re.Execute("x")
ok Err.Number = 5017, "a quantifier with nothing to repeat is error 5017"
Err.Clear
On Error GoTo 0
