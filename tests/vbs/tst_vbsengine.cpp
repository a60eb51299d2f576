// The engine as a host uses it: error reports, running procedures, host objects, limits, vbsrun.
#include "vbs/VbsEngine.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

namespace {

// A host object like the client manager: properties and invokable methods.
class FakeBot : public QObject {
    Q_OBJECT
    Q_CLASSINFO("ScriptMember", "Greet=scriptGreet")
    Q_PROPERTY(QString NickName READ nickName WRITE setNickName)
    Q_PROPERTY(int Port READ port WRITE setPort)
    Q_PROPERTY(bool Connected READ connected)
    Q_PROPERTY(Level Priority READ priority)
public:
    enum Level { Low, High };
    Q_ENUM(Level)
    Level priority() const { return High; }
    QString nickName() const { return m_nick; }
    void setNickName(const QString &n) { m_nick = n; }
    int port() const { return m_port; }
    void setPort(int p) { m_port = p; }
    bool connected() const { return true; }

    Q_INVOKABLE void Send(const QString &line) { sent << line; }
    Q_INVOKABLE int Add(int a, int b) { return a + b; }
    Q_INVOKABLE double Half(double x) { return x / 2; }
    Q_INVOKABLE qint64 Big() const { return qint64(1) << 40; }
    Q_INVOKABLE QString Describe(const QVariant &v) const { return QString::fromLatin1(v.typeName()) + u':' + v.toString(); }
    Q_INVOKABLE QObject *Child() { return child; }
    Q_INVOKABLE QString NameOf(QObject *o) const { return o ? o->objectName() : QStringLiteral("none"); }
    Q_INVOKABLE QStringList Parts() const { return {QStringLiteral("a"), QStringLiteral("b")}; }
    Q_INVOKABLE QVariantMap Settings() const { return {{QStringLiteral("Nick"), QStringLiteral("tv")}, {QStringLiteral("Port"), 6667}}; }
    Q_INVOKABLE QObjectList Windows() const { return {child, child}; }
    Q_INVOKABLE void ResetEngine() { if (engine) engine->reset(); }
    // Scripts call this one Greet; C++ keeps Greet for itself.
    Q_INVOKABLE QString scriptGreet(const QString &who) { return Greet(who.size()); }
    QString Greet(int n) { return QStringLiteral("hi %1").arg(n); }
    // A collection: Item is the default member, _NewEnum serves For Each.
    Q_INVOKABLE QString Item(int i) const { return QStringLiteral("item%1").arg(i); }
    Q_INVOKABLE QVariantList _NewEnum() const { return {1, QStringLiteral("two")}; }
    Q_INVOKABLE void Explode() { throw std::runtime_error("host failure"); }
    Q_INVOKABLE void Refuse()
    {
        if (VbsEngine::inScript())
            VbsEngine::raiseInScript(5, QStringLiteral("not now"));
    }

    QStringList sent;
    QObject *child = nullptr;
    VbsEngine *engine = nullptr;

private:
    QString m_nick = QStringLiteral("tarvex");
    int m_port = 6667;
};

// A keyed collection as a host offers one: For Each through the method named as its enumerator,
// Item raising error 5 for a key it does not have.
class FakeCollection : public QObject {
    Q_OBJECT
    Q_CLASSINFO("ScriptEnumerator", "items")
public:
    Q_INVOKABLE QVariantList items() const
    {
        QVariantList out;
        for (QObject *o : m_members) out << QVariant::fromValue(o);
        return out;
    }
    Q_INVOKABLE QObject *Item(const QString &key) const
    {
        for (QObject *o : m_members)
            if (o->objectName() == key) return o;
        VbsEngine::raiseInScript(5);
    }
    Q_INVOKABLE void Remove(const QString &key)
    {
        m_members.removeIf([&](QObject *o) { return o->objectName() == key; });
    }
    Q_INVOKABLE int Count() const { return int(m_members.size()); }
    void add(QObject *o) { m_members << o; }

private:
    QList<QObject *> m_members;
};

// Without an enumerator or _NewEnum a host object is no collection.
class PlainHost : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QVariantList items() const { return {1}; }
};

struct Recorder {
    QList<VbsError> errors;
    std::function<void(const VbsError &)> handler() { return [this](const VbsError &e) { errors << e; }; }
};

} // namespace

class TestVbsEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void language();
    void syntaxErrorReport_data();
    void syntaxErrorReport();
    void syntaxErrorKeepsNothing();
    void byteOrderMark();
    void runtimeErrorReport();
    void runtimeErrorInGlobalCode();
    void runtimeErrorInExecutedText();
    void runArgumentsAndResult();
    void runMissingOrMiscounted();
    void hostObjectMembers();
    void hostObjectGlobalMembers();
    void hostObjectErrors_data();
    void hostObjectErrors();
    void deletedHostObject();
    void hostExceptionAndEnum();
    void hostCollectionEnumerator();
    void deepRecursion();
    void hostileScripts_data();
    void hostileScripts();
    void userInterface();
    void runawayStopsAtTheTimeLimit_data();
    void runawayStopsAtTheTimeLimit();
    void slowStatementsStopInTime_data();
    void slowStatementsStopInTime();
    void boxTimeDoesNotCount();
    void reset();
    void resetWhileRunning();
    void vbsrun_data();
    void vbsrun();
};

void TestVbsEngine::language()
{
    VbsEngine engine;
    QVERIFY(engine.setLanguage(QStringLiteral("VBScript")));
    QVERIFY(engine.setLanguage(QStringLiteral("vbscript")));
    QVERIFY(!engine.setLanguage(QStringLiteral("JScript")));
    QCOMPARE(engine.language(), QStringLiteral("VBScript"));
}

void TestVbsEngine::syntaxErrorReport_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("lineText");
    QTest::newRow("missing parenthesis") << "x = 1\r\ny = (2 + 3\r\nz = 4" << 1006 << 2 << "y = (2 + 3";
    QTest::newRow("unterminated string") << "a = \"open\nb = 1" << 1033 << 1 << "a = \"open";
    QTest::newRow("Loop without Do") << "For i = 1 To 3\nNext\n  Loop" << 1024 << 3 << "  Loop";
    QTest::newRow("missing Then") << "If x = 1\n  y = 2\nEnd If" << 1017 << 1 << "If x = 1";
    QTest::newRow("Next without For") << "Sub A()\n  Next\nEnd Sub" << 1024 << 2 << "  Next";
    QTest::newRow("name redefined") << "Dim a\nDim b, a" << 1041 << 2 << "Dim b, a";
    QTest::newRow("invalid character") << "x = 1 $ 2" << 1032 << 1 << "x = 1 $ 2";
    QTest::newRow("Exit For outside a loop") << "Sub A()\n  Exit For\nEnd Sub" << 1039 << 2 << "  Exit For";
    QTest::newRow("continued line") << "x = 1 + _\n  * 2" << 1023 << 2 << "  * 2";
    QTest::newRow("End Sub closing an If") << "Sub A()\n  If x Then\n    y = 1\nEnd Sub" << 1012 << 4 << "End Sub";
    QTest::newRow("missing End at the end") << "Sub A()\n  y = 1\n" << 1014 << 3 << "";
}

void TestVbsEngine::syntaxErrorReport()
{
    QFETCH(QString, code);
    QFETCH(int, number);
    QFETCH(int, line);
    QFETCH(QString, lineText);
    VbsEngine engine;
    Recorder rec;
    engine.setErrorHandler(rec.handler());
    QVERIFY(!engine.addCode(code));
    QCOMPARE(rec.errors.size(), 1);
    const VbsError &e = rec.errors.first();
    QCOMPARE(e.number, number);
    QCOMPARE(e.line, line);
    QCOMPARE(e.lineText, lineText);
    QVERIFY(e.isSyntaxError);
    QVERIFY(!e.description.isEmpty());
    QCOMPARE(e.source, QStringLiteral("Microsoft VBScript compilation error"));
}

void TestVbsEngine::syntaxErrorKeepsNothing()
{
    VbsEngine engine;
    Recorder rec;
    engine.setErrorHandler(rec.handler());
    QVERIFY(!engine.addCode(QStringLiteral("Sub Good()\nEnd Sub\nx = (")));
    QVERIFY(!engine.hasProcedure(QStringLiteral("Good")));
    QVERIFY(engine.addCode(QStringLiteral("Sub Good()\nEnd Sub")));
    QVERIFY(engine.hasProcedure(QStringLiteral("good")));
}

void TestVbsEngine::byteOrderMark()
{
    VbsEngine engine;
    QVERIFY(engine.addCode(QChar(0xfeff) + QStringLiteral("Function F()\n  F = 1\nEnd Function")));
    QCOMPARE(engine.run(QStringLiteral("F")).value.toInt(), 1);
}

void TestVbsEngine::runtimeErrorReport()
{
    VbsEngine engine;
    Recorder rec;
    engine.setErrorHandler(rec.handler());
    QVERIFY(engine.addCode(QStringLiteral("Sub Outer(n)\r\n  Inner n\r\nEnd Sub\r\nSub Inner(n)\r\n  Dim a\r\n  a = n / 0\r\nEnd Sub\r\n")));
    const VbsResult r = engine.run(QStringLiteral("Outer"), {1});
    QVERIFY(!r.ok);
    QCOMPARE(r.error.number, 11);
    QCOMPARE(r.error.description, QStringLiteral("Division by zero"));
    QCOMPARE(r.error.line, 6);
    QCOMPARE(r.error.lineText, QStringLiteral("  a = n / 0"));
    QVERIFY(!r.error.isSyntaxError);
    QCOMPARE(rec.errors.size(), 1);
    QCOMPARE(rec.errors.first().line, 6);
    // the engine stays usable
    QVERIFY(engine.addCode(QStringLiteral("Function One()\n One = 1\nEnd Function")));
    QCOMPARE(engine.run(QStringLiteral("One")).value.toInt(), 1);
}

void TestVbsEngine::runtimeErrorInGlobalCode()
{
    VbsEngine engine;
    Recorder rec;
    engine.setErrorHandler(rec.handler());
    QVERIFY(!engine.addCode(QStringLiteral("Sub Kept()\nEnd Sub\nx = 1\nErr.Raise 5000, \"src\", \"custom text\"\ny = 2")));
    QCOMPARE(rec.errors.size(), 1);
    QCOMPARE(rec.errors.first().number, 5000);
    QCOMPARE(rec.errors.first().description, QStringLiteral("custom text"));
    QCOMPARE(rec.errors.first().source, QStringLiteral("src"));
    QCOMPARE(rec.errors.first().line, 4);
    QVERIFY(engine.hasProcedure(QStringLiteral("Kept")));
}

void TestVbsEngine::runtimeErrorInExecutedText()
{
    VbsEngine engine;
    Recorder rec;
    engine.setErrorHandler(rec.handler());
    QVERIFY(engine.addCode(QStringLiteral("Sub A()\n  x = 1\n  Execute \"y = 2\" & vbCrLf & \"z = 1 / 0\"\nEnd Sub")));
    const VbsResult r = engine.run(QStringLiteral("A"));
    QVERIFY(!r.ok);
    QCOMPARE(r.error.number, 11);
    QCOMPARE(r.error.line, 3);
    QCOMPARE(r.error.lineText, QStringLiteral("  Execute \"y = 2\" & vbCrLf & \"z = 1 / 0\""));
}

void TestVbsEngine::runArgumentsAndResult()
{
    VbsEngine engine;
    FakeBot bot;
    bot.setObjectName(QStringLiteral("botty"));
    QVERIFY(engine.addCode(QStringLiteral(
        "Function Describe(s, b, i, big, d, o)\n"
        "  Describe = TypeName(s) & \":\" & s & \" \" & TypeName(b) & \":\" & b & \" \" & TypeName(i) & \":\" & i & \" \" & _\n"
        "    TypeName(big) & \":\" & big & \" \" & TypeName(d) & \":\" & d & \" \" & o.NickName\n"
        "End Function\n"
        "Function Sum(a, b)\n  Sum = a + b\nEnd Function\n"
        "Function Texts()\n  Texts = Array(\"x\", 2)\nEnd Function\n"
        "Function Self(o)\n  Set Self = o\nEnd Function\n"
        "Sub NoResult()\nEnd Sub\n")));
    VbsResult r = engine.run(QStringLiteral("describe"),
                             {QStringLiteral("hi"), true, 42, qint64(5000000000), 2.5, QVariant::fromValue<QObject *>(&bot)});
    QVERIFY2(r.ok, qPrintable(r.error.description));
    QCOMPARE(r.value.toString(), QStringLiteral("String:hi Boolean:True Long:42 Double:5000000000 Double:2.5 tarvex"));
    r = engine.run(QStringLiteral("Sum"), {2, 3});
    QCOMPARE(r.value, QVariant(5));
    r = engine.run(QStringLiteral("Sum"), {QStringLiteral("2"), 3});
    QCOMPARE(r.value.toDouble(), 5.0);
    r = engine.run(QStringLiteral("Texts"));
    QCOMPARE(r.value.toList(), (QVariantList{QStringLiteral("x"), 2}));
    r = engine.run(QStringLiteral("Self"), {QVariant::fromValue<QObject *>(&bot)});
    QCOMPARE(r.value.value<QObject *>(), &bot);
    r = engine.run(QStringLiteral("NoResult"));
    QVERIFY(r.ok);
    QVERIFY(!r.value.isValid());
}

void TestVbsEngine::runMissingOrMiscounted()
{
    VbsEngine engine;
    Recorder rec;
    engine.setErrorHandler(rec.handler());
    QVERIFY(engine.addCode(QStringLiteral("Sub Two(a, b)\nEnd Sub")));
    VbsResult r = engine.run(QStringLiteral("Nope"));
    QVERIFY(!r.ok);
    QCOMPARE(r.error.number, 35);
    r = engine.run(QStringLiteral("Two"), {1});
    QVERIFY(!r.ok);
    QCOMPARE(r.error.number, 450);
    QVERIFY(rec.errors.isEmpty());
}

void TestVbsEngine::hostObjectMembers()
{
    VbsEngine engine;
    Recorder rec;
    engine.setErrorHandler(rec.handler());
    FakeBot bot;
    QObject child;
    child.setObjectName(QStringLiteral("kid"));
    bot.child = &child;
    QVERIFY(engine.addObject(QStringLiteral("BOT"), &bot, false));
    QVERIFY(!engine.addObject(QStringLiteral("bot"), &bot, false));
    QVERIFY(engine.addCode(QStringLiteral(
        "BOT.NickName = \"newnick\"\n"
        "bot.port = \"7000\"\n"
        "BOT.Send \"PRIVMSG #a :\" & BOT.Add(2, 3) & \" \" & BOT.half(5) & \" \" & bot.NICKNAME\n"
        "Call BOT.Send(TypeName(BOT.Big()) & \" \" & BOT.Big())\n"
        "BOT.Send BOT.Describe(1) & \" \" & BOT.Describe(\"t\") & \" \" & BOT.Describe(True)\n"
        "Dim c\n"
        "Set c = BOT.Child()\n"
        "BOT.Send c.objectName & \" \" & BOT.NameOf(c) & \" \" & BOT.NameOf(Nothing) & \" \" & (c Is BOT.Child)\n"
        "BOT.Send Join(BOT.Parts(), \"+\") & \" \" & BOT.Connected & \" \" & TypeName(BOT)\n"
        "Dim s, w\n"
        "Set s = BOT.Settings()\n"
        "BOT.Send s(\"Nick\") & \" \" & s(\"Port\") & \" \" & s.Count\n"
        "For Each w In BOT.Windows() : BOT.Send w.objectName : Next\n"
        "BOT.Send BOT.Greet(\"abc\") & \" \" & BOT(4) & \" \" & BOT.Item(5)\n"
        "For Each w In BOT : BOT.Send TypeName(w) & \" \" & w : Next\n"
        "On Error Resume Next\n"
        "BOT.scriptGreet \"x\"\n"
        "BOT.Send \"C++ name hidden: \" & Err.Number\n")));
    QVERIFY2(rec.errors.isEmpty(), rec.errors.isEmpty() ? "" : qPrintable(rec.errors.first().description));
    QCOMPARE(bot.nickName(), QStringLiteral("newnick"));
    QCOMPARE(bot.port(), 7000);
    QCOMPARE(bot.sent, (QStringList{QStringLiteral("PRIVMSG #a :5 2.5 newnick"), QStringLiteral("Double 1099511627776"),
                                    QStringLiteral("int:1 QString:t bool:true"), QStringLiteral("kid kid none True"),
                                    QStringLiteral("a+b True FakeBot"), QStringLiteral("tv 6667 2"),
                                    QStringLiteral("kid"), QStringLiteral("kid"), QStringLiteral("hi 3 item4 item5"),
                                    QStringLiteral("Long 1"), QStringLiteral("String two"),
                                    QStringLiteral("C++ name hidden: 438")}));
}

void TestVbsEngine::hostObjectGlobalMembers()
{
    VbsEngine engine;
    Recorder rec;
    engine.setErrorHandler(rec.handler());
    FakeBot bot;
    QVERIFY(engine.addObject(QStringLiteral("BOT"), &bot, true));
    QVERIFY(engine.addCode(QStringLiteral(
        "Sub onTest(text)\n"
        "  Send text & \" \" & NickName & \" \" & Add(1, 1)\n"
        "  BOT.Send \"prefixed\"\n"
        "  Port = 1234\n"
        "End Sub\n")));
    QVERIFY(engine.run(QStringLiteral("onTest"), {QStringLiteral("hello")}).ok);
    QCOMPARE(bot.sent, (QStringList{QStringLiteral("hello tarvex 2"), QStringLiteral("prefixed")}));
    QCOMPARE(bot.port(), 1234);
    QVERIFY(rec.errors.isEmpty());
}

void TestVbsEngine::hostObjectErrors_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("number");
    QTest::newRow("unknown method") << "BOT.NoSuchThing 1" << 438;
    QTest::newRow("unknown property") << "x = BOT.NoSuchProperty" << 438;
    QTest::newRow("read-only property") << "BOT.Connected = False" << 438;
    QTest::newRow("QObject's own slot") << "BOT.deleteLater" << 438;
    QTest::newRow("wrong argument count") << "x = BOT.Add(1)" << 450;
    QTest::newRow("argument of the wrong type") << "x = BOT.Add(\"one\", 2)" << 13;
    QTest::newRow("object argument expected") << "x = BOT.NameOf(5)" << 13;
    QTest::newRow("assigning a method") << "BOT.Send = 1" << 438;
}

void TestVbsEngine::hostObjectErrors()
{
    QFETCH(QString, statement);
    QFETCH(int, number);
    VbsEngine engine;
    Recorder rec;
    engine.setErrorHandler(rec.handler());
    FakeBot bot;
    engine.addObject(QStringLiteral("BOT"), &bot, false);
    QVERIFY(engine.addCode(QStringLiteral("Sub T()\n  ") + statement + QStringLiteral("\nEnd Sub")));
    const VbsResult r = engine.run(QStringLiteral("T"));
    QVERIFY(!r.ok);
    QCOMPARE(r.error.number, number);
    QCOMPARE(r.error.line, 2);
    QCOMPARE(r.error.lineText.trimmed(), statement);
}

void TestVbsEngine::deletedHostObject()
{
    VbsEngine engine;
    Recorder rec;
    engine.setErrorHandler(rec.handler());
    auto *bot = new FakeBot;
    engine.addObject(QStringLiteral("BOT"), bot, true);
    QVERIFY(engine.addCode(QStringLiteral("Dim keep\nSet keep = BOT\nSub UseIt()\n  keep.Send \"x\"\nEnd Sub\nSub UseGlobal()\n  Send \"x\"\nEnd Sub")));
    QVERIFY(engine.run(QStringLiteral("UseIt")).ok);
    delete bot;
    VbsResult r = engine.run(QStringLiteral("UseIt"));
    QVERIFY(!r.ok);
    QCOMPARE(r.error.number, 424);
    r = engine.run(QStringLiteral("UseGlobal"));
    QVERIFY(!r.ok);
    QCOMPARE(r.error.number, 424);
}

void TestVbsEngine::hostExceptionAndEnum()
{
    VbsEngine engine;
    Recorder rec;
    engine.setErrorHandler(rec.handler());
    FakeBot bot;
    engine.addObject(QStringLiteral("BOT"), &bot, false);
    QVERIFY(engine.addCode(QStringLiteral("Function P()\n  P = BOT.Priority\nEnd Function\nSub Boom()\n  BOT.Explode\nEnd Sub")));
    const VbsResult p = engine.run(QStringLiteral("P"));
    QVERIFY(p.ok);
    QCOMPARE(p.value.toInt(), int(FakeBot::High));
    const VbsResult r = engine.run(QStringLiteral("Boom"));
    QVERIFY(!r.ok);
    QCOMPARE(r.error.number, 440);
    QCOMPARE(r.error.line, 5);
    QCOMPARE(rec.errors.size(), 1);
    QVERIFY(engine.run(QStringLiteral("P")).ok);
    QVERIFY(!VbsEngine::inScript());
    QVERIFY(engine.addCode(QStringLiteral("Function Try()\n  On Error Resume Next\n  BOT.Refuse\n  Try = Err.Number & \" \" & Err.Description\nEnd Function")));
    QCOMPARE(engine.run(QStringLiteral("Try")).value.toString(), QStringLiteral("5 not now"));
}

void TestVbsEngine::hostCollectionEnumerator()
{
    VbsEngine engine;
    Recorder rec;
    engine.setErrorHandler(rec.handler());
    FakeCollection windows;
    QObject first, second, third;
    first.setObjectName(QStringLiteral("#a"));
    second.setObjectName(QStringLiteral("#b"));
    third.setObjectName(QStringLiteral("#c"));
    windows.add(&first);
    windows.add(&second);
    windows.add(&third);
    PlainHost plain;
    engine.addObject(QStringLiteral("Windows"), &windows);
    engine.addObject(QStringLiteral("Plain"), &plain);
    QVERIFY(engine.addCode(QStringLiteral(
        "Function Names()\n"
        "  For Each w In Windows\n    Names = Names & w.objectName & \" \"\n    Windows.Remove w.objectName\n  Next\n"
        "  Names = Names & Windows.Count & \" \" & IsEmpty(w)\n"
        "End Function\n"
        "Function Missing()\n  On Error Resume Next\n  Set x = Windows(\"#zz\")\n"
        "  Missing = Err.Number & \" \" & Err.Description\nEnd Function\n"
        "Function Found()\n  Found = Windows.Item(\"#b\").objectName & Windows(\"#c\").objectName\nEnd Function\n"
        "Sub Unguarded()\n  Set x = Windows.Item(\"#zz\")\nEnd Sub\n"
        "Sub NotACollection()\n  For Each p In Plain\n  Next\nEnd Sub")));
    QCOMPARE(engine.run(QStringLiteral("Found")).value.toString(), QStringLiteral("#b#c"));
    QCOMPARE(engine.run(QStringLiteral("Missing")).value.toString(), QStringLiteral("5 Invalid procedure call or argument"));
    VbsResult r = engine.run(QStringLiteral("Unguarded"));
    QVERIFY(!r.ok);
    QCOMPARE(r.error.number, 5);
    QCOMPARE(r.error.line, 17);
    // the loop walks the items as they were when it started, though its body removes them
    r = engine.run(QStringLiteral("Names"));
    QVERIFY2(r.ok, qPrintable(r.error.description));
    QCOMPARE(r.value.toString(), QStringLiteral("#a #b #c 0 True"));
    r = engine.run(QStringLiteral("NotACollection"));
    QVERIFY(!r.ok);
    QCOMPARE(r.error.number, 451);
}

void TestVbsEngine::deepRecursion()
{
    VbsEngine engine;
    Recorder rec;
    engine.setErrorHandler(rec.handler());
    QVERIFY(engine.addCode(QStringLiteral(
        "Function Down(n)\n  Down = Down(n + 1) + 1\nEnd Function\n"
        "Function Guarded()\n  On Error Resume Next\n  Guarded = Down(0)\n  Guarded = Err.Number\nEnd Function\n"
        "Class Loop1\n  Public Property Get Me1()\n    Me1 = Me.Me1\n  End Property\nEnd Class\n"
        "Function ViaClass()\n  Dim o\n  Set o = New Loop1\n  ViaClass = o.Me1\nEnd Function\n"
        "Function Depth(n)\n  If n = 0 Then Depth = 0 Else Depth = Depth(n - 1) + 1\nEnd Function\n")));
    VbsResult r = engine.run(QStringLiteral("Down"), {0});
    QVERIFY(!r.ok);
    QCOMPARE(r.error.number, 28);
    QCOMPARE(r.error.description, QStringLiteral("Out of stack space"));
    QCOMPARE(r.error.line, 2);
    r = engine.run(QStringLiteral("Guarded"));
    QVERIFY(r.ok);
    QCOMPARE(r.value.toInt(), 28);
    r = engine.run(QStringLiteral("ViaClass"));
    QCOMPARE(r.error.number, 28);
    // ordinary recursion well inside the limit works
    r = engine.run(QStringLiteral("Depth"), {500});
    QVERIFY(r.ok);
    QCOMPARE(r.value.toInt(), 500);
}

void TestVbsEngine::hostileScripts_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("number");
    QTest::newRow("deep parentheses") << QStringLiteral("x = ") + QString(5000, u'(') + u'1' + QString(5000, u')') << 28;
    QString chain = QStringLiteral("x = 1");
    for (int i = 0; i < 50000; ++i)
        chain += QStringLiteral(" + 1");
    QTest::newRow("long operator chain") << chain << 28;
    QString nots = QStringLiteral("x = ");
    for (int i = 0; i < 10000; ++i)
        nots += QStringLiteral("Not ");
    QTest::newRow("many Not") << nots + u'1' << 28;
    QString members = QStringLiteral("x = Err");
    for (int i = 0; i < 20000; ++i)
        members += QStringLiteral(".Number");
    QTest::newRow("long member chain") << members << 28;
    QString ifs;
    for (int i = 0; i < 1000; ++i)
        ifs += QStringLiteral("If True Then\n");
    QTest::newRow("deeply nested blocks") << ifs << 28;
    QTest::newRow("doubling a string") << "s = \"x\"\nDo\n  s = s & s\nLoop" << 14;
    QTest::newRow("huge String()") << "s = String(100000000, \"a\")" << 14;
    QTest::newRow("huge Space()") << "s = Space(2 ^ 31)" << 6;
    QTest::newRow("huge ReDim") << "ReDim a(50000, 50000)" << 7;
    QTest::newRow("date past 9999") << "x = #12/31/9999# + 1" << 6;
    QTest::newRow("DateAdd far away") << "x = DateAdd(\"m\", 2000000000, Now)" << 5;
    QTest::newRow("recursive Class_Initialize")
        << "Class C\n  Sub Class_Initialize()\n    Set x = New C\n  End Sub\nEnd Class\nSet y = New C" << 28;
    QTest::newRow("recursive default property")
        << "Class C\n  Public Default Property Get V()\n    V = Me + 1\n  End Property\nEnd Class\nSet o = New C\nx = o + 1" << 28;
    QTest::newRow("default property returning the object")
        << "Class C\n  Public Default Property Get V()\n    Set V = Me\n  End Property\nEnd Class\nSet o = New C\nx = o + 1" << 13;
    QTest::newRow("error inside Class_Terminate is contained")
        << "Class C\n  Sub Class_Terminate()\n    x = 1 / 0\n  End Sub\nEnd Class\nSet o = New C\nSet o = Nothing\nErr.Raise 9" << 9;
    QTest::newRow("index an empty array") << "Dim a()\nx = a()" << 9;
    QTest::newRow("index with no subscripts") << "Dim a(2)\nx = a()" << 9;
}

void TestVbsEngine::hostileScripts()
{
    QFETCH(QString, code);
    QFETCH(int, number);
    VbsEngine engine;
    Recorder rec;
    engine.setErrorHandler(rec.handler());
    QVERIFY(!engine.addCode(code));
    QCOMPARE(rec.errors.size(), 1);
    QCOMPARE(rec.errors.first().number, number);
    // the engine still works afterwards
    QVERIFY(engine.addCode(QStringLiteral("Function F()\n F = 1\nEnd Function")));
    QCOMPARE(engine.run(QStringLiteral("F")).value.toInt(), 1);
}

void TestVbsEngine::runawayStopsAtTheTimeLimit_data()
{
    QTest::addColumn<QString>("body");
    QTest::newRow("endless Do") << QStringLiteral("Do\n  n = n + 1\nLoop");
    QTest::newRow("endless While under Resume Next") << QStringLiteral("On Error Resume Next\nWhile True\n  n = 1 / 0\nWend");
    QTest::newRow("For whose counter is set back") << QStringLiteral("For i = 1 To 2\n  i = 1\nNext");
    // Loops whose bodies run no statement, and recursion through calls alone.
    QTest::newRow("empty Do") << QStringLiteral("Do: Loop");
    QTest::newRow("empty While") << QStringLiteral("While True: Wend");
    QTest::newRow("empty For to 1E15") << QStringLiteral("For i = 1 To 1E15: Next");
    QTest::newRow("empty Do Until") << QStringLiteral("Do: Loop Until False");
    QTest::newRow("empty For Each, again and again") << QStringLiteral("ReDim a(1000)\nDo\n  For Each e In a: Next\nLoop");
}

// A script that never ends is stopped with error 17 at its limit, even where On Error would
// swallow errors, and the engine goes on working.
void TestVbsEngine::runawayStopsAtTheTimeLimit()
{
    QFETCH(QString, body);
    VbsEngine engine;
    Recorder rec;
    engine.setErrorHandler(rec.handler());
    engine.setTimeLimit(200);
    QVERIFY(engine.addCode(QStringLiteral("Sub Spin()\n") + body + QStringLiteral("\nEnd Sub\nSub Quick()\nEnd Sub")));
    const VbsResult r = engine.run(QStringLiteral("Spin"));
    QVERIFY(!r.ok);
    QCOMPARE(r.error.number, 17);
    QVERIFY2(r.error.description.startsWith(QStringLiteral("Script stopped")), qPrintable(r.error.description));
    QVERIFY(r.error.line > 0);
    QCOMPARE(rec.errors.size(), 1);
    QVERIFY(engine.run(QStringLiteral("Quick")).ok);
}

void TestVbsEngine::slowStatementsStopInTime_data()
{
    QTest::addColumn<QString>("body");
    // Each statement here costs far more than a plain one: the limit must hold by time, not count.
    QTest::newRow("string doubling, then spinning")
        << QStringLiteral("On Error Resume Next\ns = \"x\"\nDo\n  s = s & s\nLoop");
    QTest::newRow("array growth")
        << QStringLiteral("Dim a()\nReDim a(0)\nn = 0\nDo\n  n = n + 100000\n  ReDim Preserve a(n)\n  b = a\n  b(0) = 1\nLoop");
    QTest::newRow("deep calls")
        << QStringLiteral("Do\n  Deep 0\nLoop\nEnd Sub\nSub Deep(n)\n  If n < 5000 Then Deep n + 1");
    QTest::newRow("Execute in a loop")
        << QStringLiteral("code = \"x = 1\" & String(20000, \":\") & \"x = 2\"\nDo\n  Execute code\nLoop");
    QTest::newRow("Join of a large array")
        << QStringLiteral("ReDim a(1000000)\nDo\n  s = Join(a, \",\")\nLoop");
}

// A 50 ms limit stops a script within 100 ms plus the operation running when it came; the
// check allows for a loaded machine but not for a limit read only every so many statements.
void TestVbsEngine::slowStatementsStopInTime()
{
    QFETCH(QString, body);
    constexpr qint64 Limit = 50, Allowed = 1000;
    VbsEngine engine;
    Recorder rec;
    engine.setErrorHandler(rec.handler());
    engine.setTimeLimit(Limit);
    QVERIFY(engine.addCode(QStringLiteral("Sub Spin()\n") + body + QStringLiteral("\nEnd Sub")));
    QElapsedTimer clock;
    clock.start();
    const VbsResult r = engine.run(QStringLiteral("Spin"));
    const qint64 took = clock.elapsed();
    QVERIFY(!r.ok);
    QCOMPARE(r.error.number, 17);
    QVERIFY2(took < Allowed, qPrintable(QStringLiteral("stopped after %1 ms").arg(took)));
}

void TestVbsEngine::boxTimeDoesNotCount()
{
    VbsEngine engine;
    engine.setAllowUI(true);
    engine.setTimeLimit(100);
    engine.setMsgBoxHandler([](const QString &, int, const QString &) {
        QTest::qSleep(300);   // the user takes a while to answer
        return 1;
    });
    QVERIFY(engine.addCode(QStringLiteral("Function Ask()\n  Ask = MsgBox(\"Sure?\")\nEnd Function")));
    const VbsResult r = engine.run(QStringLiteral("Ask"));
    QVERIFY2(r.ok, qPrintable(r.error.description));
    QCOMPARE(r.value.toInt(), 1);
}

void TestVbsEngine::userInterface()
{
    VbsEngine engine;
    Recorder rec;
    engine.setErrorHandler(rec.handler());
    QVERIFY(engine.addCode(QStringLiteral(
        "Function Ask()\n  Ask = MsgBox(\"Really?\", vbYesNo + vbQuestion, \"Title\") & \"/\" & InputBox(\"Name?\", \"T\", \"def\")\nEnd Function")));
    engine.setAllowUI(false);
    VbsResult r = engine.run(QStringLiteral("Ask"));
    QVERIFY(!r.ok);
    QCOMPARE(r.error.number, 70);
    QCOMPARE(r.error.description, QStringLiteral("Permission denied"));

    engine.setAllowUI(true);
    QString seenPrompt, seenTitle, seenDefault;
    int seenButtons = -1;
    engine.setMsgBoxHandler([&](const QString &prompt, int buttons, const QString &title) {
        seenPrompt = prompt;
        seenButtons = buttons;
        seenTitle = title;
        return 6; // vbYes
    });
    engine.setInputBoxHandler([&](const QString &, const QString &, const QString &def) {
        seenDefault = def;
        return QStringLiteral("typed");
    });
    r = engine.run(QStringLiteral("Ask"));
    QVERIFY(r.ok);
    QCOMPARE(r.value.toString(), QStringLiteral("6/typed"));
    QCOMPARE(seenPrompt, QStringLiteral("Really?"));
    QCOMPARE(seenButtons, 4 + 32);
    QCOMPARE(seenTitle, QStringLiteral("Title"));
    QCOMPARE(seenDefault, QStringLiteral("def"));
}

void TestVbsEngine::reset()
{
    VbsEngine engine;
    Recorder rec;
    engine.setErrorHandler(rec.handler());
    FakeBot bot;
    engine.addObject(QStringLiteral("BOT"), &bot, true);
    QVERIFY(engine.addCode(QStringLiteral("Dim g\ng = 5\nFunction GetG()\n GetG = g\nEnd Function")));
    QCOMPARE(engine.run(QStringLiteral("GetG")).value.toInt(), 5);
    engine.reset();
    QVERIFY(!engine.hasProcedure(QStringLiteral("GetG")));
    QVERIFY(engine.addCode(QStringLiteral("Function Probe()\n Probe = IsEmpty(g) & \" \" & TypeName(BOT)\nEnd Function")));
    QCOMPARE(engine.run(QStringLiteral("Probe")).value.toString(), QStringLiteral("True Empty"));
    QVERIFY(engine.addObject(QStringLiteral("BOT"), &bot, true));
}

void TestVbsEngine::resetWhileRunning()
{
    VbsEngine engine;
    Recorder rec;
    engine.setErrorHandler(rec.handler());
    FakeBot bot;
    bot.engine = &engine;
    engine.addObject(QStringLiteral("BOT"), &bot, true);
    QVERIFY(engine.addCode(QStringLiteral(
        "Dim g\ng = \"before\"\n"
        "Sub Work()\n  Dim local\n  local = g\n  ResetEngine\n  Send local & \" \" & g\n  g = \"after\"\n  Send g\nEnd Sub")));
    QVERIFY(engine.run(QStringLiteral("Work")).ok);
    QCOMPARE(bot.sent, (QStringList{QStringLiteral("before before"), QStringLiteral("after")}));
    QVERIFY(!engine.hasProcedure(QStringLiteral("Work")));
}

void TestVbsEngine::vbsrun_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("expectedOut");
    QTest::addColumn<QString>("expectedErr");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("echo") << "WScript.Echo \"hello\"\nWScript.Echo 1 + 1\nMsgBox \"box\"" << 0 << "hello\n2\nbox\n" << "" << QStringList();
    QTest::newRow("byte order mark") << QChar(0xfeff) + QStringLiteral("WScript.Echo \"caf\u00e9\"") << 0 << "caf\u00e9\n" << ""
                                     << QStringList();
    QTest::newRow("quit") << "WScript.Echo \"a\"\nWScript.Quit 3\nWScript.Echo \"b\"" << 3 << "a\n" << "" << QStringList();
    QTest::newRow("runtime error") << "WScript.Echo \"a\"\nx = 1 / 0\nWScript.Echo \"b\"" << 1 << "a\n"
                                   << "FILE(2) error 11: Division by zero\n    x = 1 / 0\n" << QStringList();
    QTest::newRow("syntax error") << "WScript.Echo \"a\"\nIf Then" << 1 << ""
                                  << "FILE(2) error 1023: Expected expression\n    If Then\n" << QStringList();
    QTest::newRow("arguments")
        << "Set args = WScript.Arguments\nWScript.Echo args.Count & \" \" & args.Length & \" \" & args(0) & \" \" & args.Item(2)\n"
           "For Each a In args : s = s & \"[\" & a & \"]\" : Next\nWScript.Echo s\nx = args(3)"
        << 1 << "3 3 one three\n[one][two words][three]\n"
        << "FILE(5) error 9: Subscript out of range\n    x = args(3)\n"
        << QStringList{QStringLiteral("one"), QStringLiteral("two words"), QStringLiteral("three")};
    QTest::newRow("no arguments") << "WScript.Echo WScript.Arguments.Count" << 0 << "0\n" << "" << QStringList();
    // Options come before the file; what follows the file is the script's.
    QTest::newRow("time limit") << "WScript.Echo \"start\"\nDo\nLoop" << 1 << "start\n"
                                << "FILE(2) error 17: Script stopped: it ran longer than 0.2 seconds\n    Do\n"
                                << QStringList{QStringLiteral("--time-limit"), QStringLiteral("0.2"), QStringLiteral("FILE")};
    QTest::newRow("time limit not reached") << "WScript.Echo WScript.Arguments(0)" << 0 << "--time-limit\n" << ""
                                            << QStringList{QStringLiteral("--time-limit"), QStringLiteral("5"),
                                                           QStringLiteral("FILE"), QStringLiteral("--time-limit")};
    QTest::newRow("time limit without seconds") << "WScript.Echo 1" << 2 << ""
                                                << "vbsrun: --time-limit needs a number of seconds\n"
                                                << QStringList{QStringLiteral("--time-limit"), QStringLiteral("soon"), QStringLiteral("FILE")};
    QTest::newRow("echo of many values") << "WScript.Echo 1, \"two\", 3.5, True, Null, Empty, \"end\"\nWScript.Echo\nWScript.Echo Null"
                                         << 0 << "1 two 3.5 True Null  end\n\nNull\n" << "" << QStringList();
}

void TestVbsEngine::vbsrun()
{
    QFETCH(QString, script);
    QFETCH(int, exitCode);
    QFETCH(QString, expectedOut);
    QFETCH(QString, expectedErr);
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("test.vbs"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(script.toUtf8());
    f.close();
    QProcess p;
    // The file goes after the options given (where a row names it FILE), else first.
    QStringList commandLine = arguments;
    if (const qsizetype at = commandLine.indexOf(QStringLiteral("FILE")); at >= 0)
        commandLine[at] = path;
    else
        commandLine.prepend(path);
    p.start(QStringLiteral(VBSRUN_PATH), commandLine);
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), exitCode);
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), expectedOut);
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()), QString(expectedErr).replace(QStringLiteral("FILE"), path));
}

QTEST_GUILESS_MAIN(TestVbsEngine)
#include "tst_vbsengine.moc"
