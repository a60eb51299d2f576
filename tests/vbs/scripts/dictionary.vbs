' Scripting.Dictionary.
Dim d, k, s, o
Set d = CreateObject("Scripting.Dictionary")
d.Add "one", 1
d.Add "two", 2
d.Add 3, "three"
ok d.Count = 3 And TypeName(d) = "Dictionary", "Add and Count"
ok d.Exists("one") And Not d.Exists("ONE"), "keys compare by code by default"
ok d.Item("two") = 2 And d("two") = 2 And d(3) = "three", "Item is the default member"
d("two") = 22
ok d("two") = 22, "assigning an Item replaces it"
d("four") = 4
ok d.Count = 4, "assigning a new key adds it"
ok Join(d.Keys, ",") = "one,two,3,four", "Keys in insertion order"
ok d.Items()(0) = 1 And UBound(d.Items) = 3, "Items"
d.Remove "one"
ok Not d.Exists("one") And d.Count = 3, "Remove"
s = ""
For Each k In d : s = s & k & ";" : Next
ok s = "two;3;four;", "For Each gives the keys"
d.Key("four") = "FOUR"
ok d.Exists("FOUR") And d("FOUR") = 4 And Not d.Exists("four"), "Key renames"
On Error Resume Next
d.Add "two", 0
ok Err.Number = 457, "adding an existing key"
Err.Clear
d.Remove "missing"
ok Err.Number = 32811, "removing a missing key"
Err.Clear
d.CompareMode = vbTextCompare
ok Err.Number = 5, "CompareMode changes only while empty"
Err.Clear
On Error GoTo 0
d.RemoveAll
ok d.Count = 0, "RemoveAll"
d.CompareMode = vbTextCompare
d.Add "Key", 1
ok d.Exists("KEY") And d("key") = 1, "text compare"
ok IsEmpty(d("absent")) And d.Count = 2, "reading a missing key adds it"
Set o = CreateObject("Scripting.Dictionary")
Set d("obj") = o
ok d("obj") Is o, "objects as items"
For k = 1 To 100 : d.Add "n" & k, k : Next
For k = 1 To 90 : d.Remove "n" & k : Next
ok d.Count = 13 And d("n95") = 95 And Join(d.Keys, ",") = "Key,absent,obj,n91,n92,n93,n94,n95,n96,n97,n98,n99,n100", "order survives many removals"
Dim loopKey, seen
seen = 0
For Each loopKey In d : seen = seen + 1 : Next
ok seen = d.Count And IsEmpty(loopKey), "after For Each over a Dictionary the variable is Empty"
For Each loopKey In d : Exit For : Next
ok Not IsEmpty(loopKey), "Exit For leaves the variable at its item"
