#include "editor/ScriptCheck.h"

#include "vbs/VbsEngine.h"

#include <QSet>
#include <QStringList>

QList<ScriptProblem> SyntaxProblems(const QString &code, const QString &file)
{
    QList<ScriptProblem> problems;
    QStringList lines = code.split(u'\n');
    QSet<int> setAside;
    while (problems.size() < MaxScriptProblems) {
        const std::optional<VbsError> error = VbsEngine::syntaxError(lines.join(u'\n'), file);
        if (!error)
            break;
        problems.append({file, error->line, error->description});
        // A line that is already empty (or past the end) cannot be set aside: nothing after it
        // would be learnt.
        const int index = error->line - 1;
        if (index < 0 || index >= lines.size() || setAside.contains(index) || lines.at(index).trimmed().isEmpty())
            break;
        setAside.insert(index);
        lines[index] = lines.at(index).endsWith(u'\r') ? QStringLiteral("\r") : QString();
    }
    return problems;
}
