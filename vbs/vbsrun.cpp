// vbsrun [--time-limit SECONDS] FILE [ARGUMENT...]: runs a script file outside the client, with a
// WScript object whose Arguments are the ones after the file.
#include "vbs/VbsEngine.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QStringDecoder>
#include <QTextStream>
#include <cmath>
#include <cstdio>

namespace {

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// Thrown by WScript.Quit to leave the script at once with an exit code.
struct QuitRequest {
    int code;
};

// WScript.Arguments: Count, Length, Item(i) (also Arguments(i)) and For Each.
class ScriptArguments : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Length READ Count CONSTANT)
public:
    explicit ScriptArguments(const QStringList &values) : m_values(values) {}
    Q_INVOKABLE int Count() const { return int(m_values.size()); }
    Q_INVOKABLE QString Item(int index) const
    {
        if (index < 0 || index >= m_values.size())
            VbsEngine::raiseInScript(9);
        return m_values.at(index);
    }
    Q_INVOKABLE QStringList _NewEnum() const { return m_values; }

private:
    QStringList m_values;
};

class WScriptObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("ScriptVarArgs", "Echo")
    Q_PROPERTY(QString ScriptName READ scriptName CONSTANT)
    Q_PROPERTY(QString ScriptFullName READ scriptFullName CONSTANT)
    Q_PROPERTY(QString Version READ version CONSTANT)
    Q_PROPERTY(QObject *Arguments READ arguments CONSTANT)
public:
    WScriptObject(const QString &path, const QStringList &arguments) : m_path(path), m_arguments(arguments) {}
    QObject *arguments() { return &m_arguments; }
    QString scriptName() const { return QFileInfo(m_path).fileName(); }
    QString scriptFullName() const { return QFileInfo(m_path).absoluteFilePath(); }
    QString version() const { return QStringLiteral("5.8"); }

    // Echo a, b, ...: the texts separated by blanks (Null shows as "Null").
    Q_INVOKABLE void Echo(const QStringList &texts) { out() << texts.join(u' ') << Qt::endl; }
    Q_INVOKABLE void Quit() { throw QuitRequest{0}; }
    Q_INVOKABLE void Quit(int code) { throw QuitRequest{code}; }
    Q_INVOKABLE void Sleep(int) {}

private:
    QString m_path;
    ScriptArguments m_arguments;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    qint64 timeLimitMs = 0;
    if (!args.isEmpty() && args.first() == u"--time-limit") {
        bool ok = false;
        const double seconds = args.size() > 1 ? args.at(1).toDouble(&ok) : 0;
        if (!ok || !(seconds >= 0 && seconds <= 1e9)) {
            std::fprintf(stderr, "vbsrun: --time-limit needs a number of seconds\n");
            return 2;
        }
        timeLimitMs = qint64(std::ceil(seconds * 1000));
        args = args.mid(2);
    }
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: vbsrun [--time-limit SECONDS] FILE [ARGUMENT...]\n");
        return 2;
    }
    const QString path = args.at(0);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "vbsrun: cannot open %s\n", qPrintable(path));
        return 2;
    }
    const QByteArray bytes = file.readAll();
    // UTF-8 (with or without a byte order mark), else Latin-1.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString code = utf8(bytes);
    if (utf8.hasError())
        code = QString::fromLatin1(bytes);

    VbsEngine engine;
    WScriptObject wscript(path, args.mid(1));
    bool failed = false;
    engine.setAllowUI(true);
    engine.setTimeLimit(timeLimitMs);
    engine.setErrorHandler([&](const VbsError &e) {
        failed = true;
        out().flush();
        std::fprintf(stderr, "%s(%d) error %d: %s\n", qPrintable(path), e.line, e.number, qPrintable(e.description));
        if (!e.lineText.isEmpty())
            std::fprintf(stderr, "    %s\n", qPrintable(e.lineText.trimmed()));
    });
    engine.setMsgBoxHandler([](const QString &prompt, int, const QString &) {
        out() << prompt << Qt::endl;
        return 1;
    });
    engine.setInputBoxHandler([](const QString &prompt, const QString &, const QString &def) {
        out() << prompt << Qt::endl;
        return def;
    });
    engine.addObject(QStringLiteral("WScript"), &wscript, false);
    try {
        engine.addCode(code);
    } catch (const QuitRequest &q) {
        out().flush();
        return q.code;
    }
    out().flush();
    return failed ? 1 : 0;
}

#include "vbsrun.moc"
