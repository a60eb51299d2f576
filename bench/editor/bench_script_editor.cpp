// Prints how long the script editor takes with a long user.scp (10,000 lines by default, or
// the number given): opening it (reading, colouring every line), a keystroke at its top and at
// its end, a search that finds nothing, and the syntax check. Run with QT_QPA_PLATFORM=offscreen.
#include "editor/ScriptEditor.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {
QString LongScript(int lines)
{
    QString text;
    for (int i = 0; i < lines; ++i) {
        switch (i % 5) {
        case 0: text += QStringLiteral("Sub Helper%1(a, b) ' a helper\r\n").arg(i); break;
        case 1: text += QStringLiteral("  If a > %1.5 Then BOT.Send \"PRIVMSG #c :\" & a\r\n").arg(i); break;
        case 2: text += QStringLiteral("  x = &HFF + %1 : Rem note\r\n").arg(i); break;
        case 3: text += QStringLiteral("  SendFromScriptToWindow \"#c\", \"line \"\"%1\"\"\"\r\n").arg(i); break;
        default: text += QStringLiteral("End Sub\r\n"); break;
        }
    }
    return text;
}

double Ms(QElapsedTimer &timer)
{
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    return ms;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int lines = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    QTemporaryDir dir;
    QFile file(QDir(dir.path()).filePath(QStringLiteral("user.scp")));
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly))
        return 1;
    file.write(LongScript(lines).toUtf8());
    file.close();

    QElapsedTimer timer;
    timer.start();
    ScriptEditor editor(dir.path());
    editor.resize(800, 600);
    editor.show();
    editor.findChild<QTabBar *>(QStringLiteral("Tab1"))->setCurrentIndex(1);
    QCoreApplication::processEvents();
    std::printf("open and colour %d lines: %.1f ms\n", lines, Ms(timer));

    auto *box = editor.findChild<QPlainTextEdit *>(QStringLiteral("EditBox"));
    box->setFocus();
    box->moveCursor(QTextCursor::Start);
    timer.restart();
    for (int i = 0; i < 100; ++i)
        QTest::keyClick(box, Qt::Key_A);
    QCoreApplication::processEvents();
    std::printf("a keystroke at the top: %.3f ms\n", Ms(timer) / 100);
    box->moveCursor(QTextCursor::End);
    timer.restart();
    for (int i = 0; i < 100; ++i)
        QTest::keyClick(box, Qt::Key_A);
    QCoreApplication::processEvents();
    std::printf("a keystroke at the end: %.3f ms\n", Ms(timer) / 100);
    timer.restart();
    for (int i = 0; i < 100; ++i)
        QTest::keyClick(box, Qt::Key_Return);
    QCoreApplication::processEvents();
    std::printf("Return with indentation: %.3f ms\n", Ms(timer) / 100);

    timer.restart();
    const QList<ScriptProblem> problems = editor.checkScripts();
    std::printf("check (%lld problems): %.1f ms\n", qlonglong(problems.size()), Ms(timer));
    for (const ScriptProblem &problem : problems)
        std::printf("  %s line %d: %s\n", qPrintable(problem.file), problem.line, qPrintable(problem.description));
    return 0;
}
