' Property Get and Let that only read or store a field behave as the full calls do.
Class Box
    Private m_v
    Public Property Get V
        V = m_v
    End Property
    Public Property Let V(x)
        m_v = x
    End Property
    Public Default Property Get Text
        Text = "box"
    End Property
End Class
Class Shadow
    Private m_v
    Public Property Get V
        Dim m_v
        V = m_v
    End Property
    Public Property Let V(x)
        m_v = x
    End Property
    Public Property Get Real
        Real = m_v
    End Property
End Class
Class Later
    Public Property Get V
        V = m_late
    End Property
    Public Property Let V(x)
        m_late = x
    End Property
    Private m_late
End Class

Dim b, inner, s, l
Set b = New Box
b.V = 5
Echo b.V & " " & TypeName(b.V)
b.V = Array(1, 2)
Echo UBound(b.V)
' an object assigned without Set is read for its default value, in Let and in Get
Set inner = New Box
b.V = inner
Echo TypeName(b.V) & " " & b.V
' Set falls back to the Let when there is no Set
On Error Resume Next
Set b.V = inner
Echo Err.Number
Err.Clear
On Error GoTo 0
' a local of the same name hides the field
Set s = New Shadow
s.V = 7
Echo "[" & s.V & "] " & s.Real
' a field declared after the property
Set l = New Later
l.V = "late"
Echo l.V
' arguments that the property does not take
On Error Resume Next
x = b.V(1)
Echo Err.Number
