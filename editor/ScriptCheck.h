#pragma once

#include <QList>
#include <QString>

// A syntax error of a script file: the line (from 1) and the engine's words for it.
struct ScriptProblem {
    QString file;
    int line = 0;
    QString description;
};

// Every syntax error of `code` (the text of `file`), found by the script engine's parser; nothing
// of the code runs. After each error its line is set aside and the text parsed again, so the
// errors after it are found too (an error that only follows from a line set aside may be listed
// as well). At most MaxScriptProblems are listed.
constexpr int MaxScriptProblems = 100;
QList<ScriptProblem> SyntaxProblems(const QString &code, const QString &file);
