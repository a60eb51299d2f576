' ReDim of an array Dim sized: its bounds are converted first (a bad one is a type mismatch),
' and only then is the fixed array refused.
Dim fixedArr(3)
On Error Resume Next
ReDim Preserve fixedArr("abc")
Echo Err.Number
Err.Clear
ReDim fixedArr("abc")
Echo Err.Number
Err.Clear
ReDim Preserve fixedArr(5)
Echo Err.Number
Err.Clear
ReDim fixedArr(5)
Echo Err.Number
Err.Clear
ReDim fixedArr(Null)
Echo Err.Number
Err.Clear
Echo UBound(fixedArr)
