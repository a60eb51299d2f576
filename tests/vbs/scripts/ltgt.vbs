' >< is the same operator as <>.
Echo 2 >< 1
Echo 1 >< 1
Echo "a" >< "b"
If 3 >< 4 Then Echo "differ"
Echo 1 >< 2 And 2 <> 2
Dim n
n = 5
Echo n><5
Select Case True
Case n >< 5: Echo "wrong"
Case Else: Echo "same"
End Select
