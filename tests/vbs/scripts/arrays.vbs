' Fixed and dynamic arrays.
Dim a(2), m(2, 3), dyn(), b, c, nest, n, e, x
ok UBound(a) = 2 And LBound(a) = 0, "Dim a(2) has three elements"
a(0) = 1 : a(1) = "two" : a(2) = 3.5
ok a(1) = "two" And a(2) = 3.5, "elements hold any subtype"
ok UBound(m, 1) = 2 And UBound(m, 2) = 3, "two dimensions"
m(2, 3) = "corner"
m(0, 1) = "top"
ok m(2, 3) = "corner" And m(0, 1) = "top" And IsEmpty(m(1, 1)), "two-dimensional elements"

ReDim dyn(4)
ok UBound(dyn) = 4, "ReDim"
dyn(4) = "last"
ReDim Preserve dyn(6)
ok dyn(4) = "last" And UBound(dyn) = 6, "ReDim Preserve keeps the elements"
ReDim Preserve dyn(4)
ok UBound(dyn) = 4 And dyn(4) = "last", "ReDim Preserve shrinks"
ReDim dyn(4)
ok IsEmpty(dyn(4)), "ReDim without Preserve clears"
ReDim g(1, 1)
g(1, 1) = "x"
ReDim Preserve g(1, 3)
ok g(1, 1) = "x" And UBound(g, 2) = 3, "ReDim Preserve changes the last dimension"

b = Array(1, 2, 3)
c = b
c(0) = 99
ok b(0) = 1 And c(0) = 99, "assigning an array copies it"
ok UBound(Array()) = -1, "an empty Array"
ok IsArray(b) And Not IsArray(1), "IsArray"
nest = Array(Array(1, 2), Array(3, 4))
ok nest(1)(0) = 3, "an array of arrays"
n = 0
For Each e In m : n = n + 1 : Next
ok n = 12, "For Each visits every element"

On Error Resume Next
x = a(3)
ok Err.Number = 9, "an index past the end"
Err.Clear
x = m(1)
ok Err.Number = 9, "the wrong number of indexes"
Err.Clear
ReDim a(5)
ok Err.Number = 10, "a fixed array cannot be ReDim'd"
Err.Clear
Erase dyn
x = UBound(dyn)
ok Err.Number = 9, "an erased dynamic array has no elements"
Err.Clear
ReDim big(100000000)
ok Err.Number = 7, "a huge array is refused"
Err.Clear
On Error GoTo 0
Erase a
ok IsEmpty(a(0)) And UBound(a) = 2, "Erase clears a fixed array"
Dim k
For k = 0 To 2
    Dim again(2)
    again(k) = k + 1
Next
ok again(0) = 1 And again(1) = 2 And again(2) = 3, "Dim in a loop does not clear the array again"

Dim sq(1, 1), order, cell
sq(0, 0) = "a" : sq(1, 0) = "b" : sq(0, 1) = "c" : sq(1, 1) = "d"
order = ""
For Each cell In sq : order = order & cell : Next
ok order = "abcd", "For Each goes in storage order, the first index fastest"
Dim grow(), gi
ReDim grow(-1)
For gi = 0 To 999
    ReDim Preserve grow(gi)
    grow(gi) = gi * 2
Next
ok UBound(grow) = 999 And grow(0) = 0 And grow(500) = 1000 And grow(999) = 1998, "ReDim Preserve growing one element at a time"
Dim shared
shared = grow
ReDim Preserve grow(1000)
grow(0) = "changed"
ok shared(0) = 0 And UBound(shared) = 999 And UBound(grow) = 1000, "ReDim Preserve leaves a copy of the array alone"
ReDim g3(1, 2)
g3(1, 2) = "kept"
ReDim Preserve g3(1, 5)
ok g3(1, 2) = "kept" And IsEmpty(g3(1, 5)) And UBound(g3, 2) = 5, "ReDim Preserve of the last dimension keeps every row"
Dim fixedOne(2)
On Error Resume Next
ReDim fixedOne("abc")
ok Err.Number = 13, "ReDim of a fixed array converts its bounds before it is refused"
Err.Clear
ReDim Preserve g3(2, 5)
ok Err.Number = 9, "ReDim Preserve cannot change a dimension but the last"
On Error GoTo 0
