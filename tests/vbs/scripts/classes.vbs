' Classes: fields, properties, methods, Me, default members, Initialize and Terminate.
Class Counter
    Private m_count
    Public Label

    Private Sub Class_Initialize()
        m_count = 0
        Label = "unnamed"
    End Sub

    Private Sub Class_Terminate()
        Echo "terminate " & Label
    End Sub

    Public Property Get Count()
        Count = m_count
    End Property

    Public Property Let Count(v)
        If v < 0 Then Err.Raise 5
        m_count = v
    End Property

    Public Sub Increment()
        m_count = m_count + 1
    End Sub

    Public Function Twice()
        Twice = Me.Count * 2
    End Function
End Class

Dim c, c2, p, x
Set c = New Counter
ok c.Label = "unnamed", "Class_Initialize runs"
c.Increment
c.increment
ok c.Count = 2, "Property Get and methods"
c.Count = 10
ok c.Count = 10, "Property Let"
ok c.Twice() = 20, "Me"
ok TypeName(c) = "Counter" And IsObject(c), "TypeName of an instance"
c.Label = "first"
Set c2 = c
Set c = Nothing
Echo "still referenced"
Set c2 = Nothing
Echo "released"

Set p = New Counter
p.Label = "second"
On Error Resume Next
x = p.m_count
ok Err.Number = 438, "private members are hidden from outside"
Err.Clear
p.Count = -1
ok Err.Number = 5 And p.Count = 0, "an error raised in a Property Let"
Err.Clear
p.NoSuchMember
ok Err.Number = 438, "an unknown member"
Err.Clear
On Error GoTo 0

Class Bag
    Private items
    Private Sub Class_Initialize()
        Set items = CreateObject("Scripting.Dictionary")
    End Sub
    Public Default Property Get Item(k)
        Item = items(k)
    End Property
    Public Property Let Item(k, v)
        items(k) = v
    End Property
    Public Property Set Held(o)
        Set items("held") = o
    End Property
    Public Property Get Held()
        Set Held = items("held")
    End Property
End Class

Dim bag
Set bag = New Bag
bag.Item("a") = 1
bag("b") = 2
ok bag("a") = 1 And bag.Item("b") = 2, "default property"
Set bag.Held = p
ok bag.Held Is p, "Property Set"
Set bag = Nothing
Set p = Nothing

Class Node
    Public Value
    Public NextNode
End Class

Dim head, node, i
Set head = Nothing
For i = 1 To 3
    Set node = New Node
    node.Value = i
    Set node.NextNode = head
    Set head = node
Next
ok head.Value = 3 And head.NextNode.NextNode.Value = 1, "objects linked through fields"
For i = 1 To 100000
    Set node = New Node
    Set node.NextNode = head
    Set head = node
Next
Set node = Nothing
Set head = Nothing
ok True, "a long chain of objects is released without deep recursion"
Class Heavy
    Private Sub Class_Terminate()
        Echo "heavy " & Deep(350)
    End Sub
End Class
Function Deep(n)
    Dim a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15
    Dim b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15
    Dim c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15
    Dim d1, d2, d3, d4, d5, d6, d7, d8, d9, d10, d11, d12, d13, d14, d15
    If n = 0 Then Deep = 0 Else Deep = Deep(n - 1) + 1
End Function
Sub MakeHeavy()
    Dim h
    Set h = New Heavy
End Sub
Class Parent
    Public Child
    Private Sub Class_Terminate()
        Echo "parent start"
        Set Child = Nothing
        Echo "parent end"
    End Sub
End Class
Dim family
Set family = New Parent
Set family.Child = New Counter
family.Child.Label = "child"
Set family = Nothing
' Cycles (freed when the engine forgets the code; a leak checker sees the difference)
Class Link
    Public Other
End Class
Dim link1, link2, selfish
Set link1 = New Link
Set link2 = New Link
Set link1.Other = link2
Set link2.Other = link1
Set selfish = CreateObject("Scripting.Dictionary")
selfish.Add "me", selfish
ok link1.Other.Other Is link1 And selfish("me") Is selfish, "objects that point at each other"
MakeHeavy ' Terminate runs while the Sub's slots are released, and needs many more
Echo "end"
