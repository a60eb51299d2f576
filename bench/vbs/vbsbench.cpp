// vbsbench: times loops with arithmetic, string appends, function calls, array growth, class
// property access, method calls and object creation in the script engine.
#include "vbs/VbsEngine.h"

#include <QElapsedTimer>
#include <cstdio>

namespace {

const char *const Code = R"(
Function LoopTest(n)
    Dim i, x
    x = 0
    For i = 1 To n
        x = x + i * 2 Mod 7
    Next
    LoopTest = x
End Function

Function WhileTest(n)
    Dim i, x
    i = 0
    x = 0.5
    Do While i < n
        i = i + 1
        x = x * 1.0000001 + 1
    Loop
    WhileTest = i
End Function

Function ConcatTest(n)
    Dim s, i
    s = ""
    For i = 1 To n
        s = s & "x"
    Next
    ConcatTest = Len(s)
End Function

Function Add2(a, b)
    Add2 = a + b
End Function

Function CallTest(n)
    Dim i, t
    t = 0
    For i = 1 To n
        t = Add2(t, i)
    Next
    CallTest = t
End Function

Function GrowTest(n)
    Dim a(), i
    ReDim a(-1)
    For i = 0 To n - 1
        ReDim Preserve a(i)
        a(i) = i
    Next
    GrowTest = UBound(a) + 1
End Function

Class Point
    Private m_x
    Public y
    Public Property Get X
        X = m_x
    End Property
    Public Property Let X(v)
        m_x = v
    End Property
End Class

Function PropertyTest(n)
    Dim p, i
    Set p = New Point
    p.X = 0
    p.y = 0
    For i = 1 To n
        p.X = p.X + 1
        p.y = p.y + p.X
    Next
    PropertyTest = p.X
End Function

Class Checked
    Private m_x
    Public Property Get X
        X = m_x + 0
    End Property
    Public Property Let X(v)
        If v < 0 Then Err.Raise 5
        m_x = v
    End Property
End Class

Function CheckedPropertyTest(n)
    Dim p, i
    Set p = New Checked
    p.X = 0
    For i = 1 To n
        p.X = p.X + 1
    Next
    CheckedPropertyTest = p.X
End Function

Class Counter
    Public Total
    Public Sub Add(v)
        Total = Total + v
    End Sub
    Public Function Twice(v)
        Twice = v + v
    End Function
End Class

Function MethodTest(n)
    Dim c, i
    Set c = New Counter
    c.Total = 0
    For i = 1 To n
        c.Add c.Twice(i)
    Next
    MethodTest = c.Total
End Function

Class Pair
    Public First, Second
    Private Sub Class_Initialize()
        First = 1
    End Sub
End Class

Function NewTest(n)
    Dim i, p, q
    For i = 1 To n
        Set p = New Pair
        Set q = New Point
    Next
    NewTest = p.First
End Function

Function EmptyLoopTest(n)
    Dim i
    For i = 1 To n: Next
    EmptyLoopTest = i - 1
End Function

Dim g_i, g_x
Sub GlobalLoop(n)
    g_x = 0
    For g_i = 1 To n
        g_x = g_x + g_i
    Next
End Sub
)";

void timeRun(VbsEngine &engine, const char *what, const char *proc, int n)
{
    QElapsedTimer timer;
    timer.start();
    const VbsResult r = engine.run(QString::fromLatin1(proc), {n});
    const double secs = timer.nsecsElapsed() / 1e9;
    std::printf("%-42s %10d  %8.3f s  %s\n", what, n, secs,
                r.ok ? qPrintable(r.value.toString()) : qPrintable(QStringLiteral("error ") + r.error.description));
}

} // namespace

int main()
{
    VbsEngine engine;
    if (!engine.addCode(QString::fromLatin1(Code))) {
        std::fprintf(stderr, "vbsbench: %s\n", qPrintable(engine.lastError().description));
        return 1;
    }
    timeRun(engine, "For loop with arithmetic (aim 3M < 0.5 s)", "LoopTest", 3000000);
    timeRun(engine, "For loop with arithmetic", "LoopTest", 10000000);
    timeRun(engine, "Do While loop with Double arithmetic", "WhileTest", 3000000);
    timeRun(engine, "For loop over global variables", "GlobalLoop", 3000000);
    timeRun(engine, "s = s & \"x\" (aim 200k < 0.1 s)", "ConcatTest", 200000);
    timeRun(engine, "s = s & \"x\"", "ConcatTest", 1000000);
    timeRun(engine, "two-argument Function calls (aim 1M < 0.35 s)", "CallTest", 1000000);
    timeRun(engine, "ReDim Preserve by one (aim 100k < 0.1 s)", "GrowTest", 100000);
    timeRun(engine, "ReDim Preserve by one", "GrowTest", 1000000);
    timeRun(engine, "class Property Get/Let and field, per loop", "PropertyTest", 1000000);
    timeRun(engine, "class Property Get/Let with code, per loop", "CheckedPropertyTest", 1000000);
    timeRun(engine, "class Sub and Function calls, per loop", "MethodTest", 1000000);
    timeRun(engine, "New of two classes, per loop", "NewTest", 1000000);
    timeRun(engine, "empty For loop (time limit checked)", "EmptyLoopTest", 10000000);
    return 0;
}
