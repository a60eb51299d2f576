' The kind of code users of an IRC client write: parse lines, keep tables, answer commands.
Option Explicit

Const PREFIX = "!"
Dim users, log, lastError
Set users = CreateObject("Scripting.Dictionary")
users.CompareMode = vbTextCompare
log = ""

Class UserRecord
    Public Nick
    Public Lines
    Private m_seen

    Private Sub Class_Initialize()
        Lines = 0
    End Sub

    Public Property Get Seen()
        Seen = m_seen
    End Property

    Public Sub Touch(ByVal when)
        m_seen = when
        Lines = Lines + 1
    End Sub
End Class

Function PopToken(ByRef text, ByVal separator)
    Dim p
    p = InStr(text, separator)
    If p = 0 Then
        PopToken = text
    Else
        PopToken = Left(text, p - 1)
        text = Mid(text, p + Len(separator))
    End If
End Function

Sub Reply(channel, message)
    log = log & "PRIVMSG " & channel & " :" & message & vbCrLf
End Sub

Sub onChannelMessageEvent(szSender, szChannel, szLine)
    Dim record, command, rest
    If Not users.Exists(szSender) Then
        Set record = New UserRecord
        record.Nick = szSender
        users.Add szSender, record
    End If
    users(szSender).Touch DateSerial(2024, 5, 1)
    If Left(szLine, Len(PREFIX)) <> PREFIX Then Exit Sub
    rest = Mid(szLine, Len(PREFIX) + 1)
    command = LCase(PopToken(rest, " "))
    Select Case command
        Case "count"
            Reply szChannel, users.Count & " users"
        Case "lines"
            Reply szChannel, szSender & ": " & users(szSender).Lines
        Case "words"
            Reply szChannel, UBound(Split(Trim(rest), " ")) + 1 & " words"
        Case "calc"
            On Error Resume Next
            Dim result
            result = Eval(rest)
            If Err.Number <> 0 Then
                lastError = Err.Description
                Reply szChannel, "error: " & Err.Description
                Err.Clear
            Else
                Reply szChannel, rest & " = " & result
            End If
            On Error GoTo 0
        Case Else
            Reply szChannel, "unknown command " & UCase(command)
    End Select
End Sub

onChannelMessageEvent "Alice", "#chat", "hello all"
onChannelMessageEvent "bob", "#chat", "!count"
onChannelMessageEvent "ALICE", "#chat", "!lines"
onChannelMessageEvent "bob", "#chat", "!words  one two  three"
onChannelMessageEvent "bob", "#chat", "!calc 6 * 7"
onChannelMessageEvent "bob", "#chat", "!calc 1 / 0"
onChannelMessageEvent "bob", "#chat", "!Dance"

Dim expected
expected = "PRIVMSG #chat :2 users" & vbCrLf & _
           "PRIVMSG #chat :ALICE: 2" & vbCrLf & _
           "PRIVMSG #chat :4 words" & vbCrLf & _
           "PRIVMSG #chat :6 * 7 = 42" & vbCrLf & _
           "PRIVMSG #chat :error: Division by zero" & vbCrLf & _
           "PRIVMSG #chat :unknown command DANCE" & vbCrLf
ok log = expected, "the replies"
ok lastError = "Division by zero", "the handled error"
ok users("alice").Lines = 2 And users.Count = 2, "one record per nick, without regard to case"
ok users("Bob").Seen = #5/1/2024#, "a property of a record"
Dim text, parts
text = "a b c"
parts = PopToken(text, " ") & "|" & PopToken(text, " ") & "|" & PopToken(text, " ") & "|" & text
ok parts = "a|b|c|c", "PopToken returns the whole text when no separator is left"
