#include "vbs/VbsEngine.h"

#include "vbs/VbsHost.h"
#include "vbs/VbsInterp.h"
#include "vbs/VbsParser.h"

#include <algorithm>

using namespace vbs;

namespace {
constexpr int AutomationError = 440; // what a host method's exception becomes

VbsError toVbsError(const ScriptError &e, const Unit *unit, const QString &code,
                    const QString &sourceName = QString())
{
    VbsError out;
    out.sourceName = unit ? unit->name : sourceName;
    out.number = e.number;
    out.description = e.description.isEmpty() ? errorDescription(e.number) : e.description;
    out.isSyntaxError = isCompileError(e.number) || (unit == nullptr && e.column > 0);
    out.source = !e.source.isEmpty() ? e.source
        : out.isSyntaxError ? QStringLiteral("Microsoft VBScript compilation error")
                            : QStringLiteral("Microsoft VBScript runtime error");
    out.line = e.line > 0 ? e.line : 0;
    out.column = out.isSyntaxError && e.column > 0 ? e.column : 0;
    if (out.line > 0) {
        if (unit) {
            out.lineText = unit->lineText(out.line);
        } else {
            Unit tmp;
            tmp.source = code;
            out.lineText = tmp.lineText(out.line);
        }
    }
    return out;
}
}

// An exception from a host method or the allocator, reported as a script error.
VbsError VbsEngine::failure(int number) const
{
    ScriptError e;
    e.number = number;
    e.line = m_interp->currentLine();
    return toVbsError(e, m_interp->currentUnit(), QString());
}

// A run stopped at its time limit or memory budget, reported at the statement it had reached.
VbsError VbsEngine::stopped(const ScriptStopped &why) const
{
    VbsError e = failure(why.number);
    if (why.number == err::CannotPerform)
        e.description = QStringLiteral("Script stopped: it ran longer than %1 seconds")
                            .arg(double(m_interp->timeLimitMs) / 1000.0);
    return e;
}

VbsEngine::VbsEngine() : m_interp(std::make_unique<Interp>()) {}

VbsEngine::~VbsEngine() = default;

bool VbsEngine::setLanguage(const QString &language)
{
    if (language.compare(QLatin1String("VBScript"), Qt::CaseInsensitive) != 0)
        return false;
    m_language = QStringLiteral("VBScript");
    return true;
}

QString VbsEngine::language() const { return m_language; }

void VbsEngine::setTimeLimit(qint64 milliseconds) { m_interp->timeLimitMs = std::max<qint64>(milliseconds, 0); }
qint64 VbsEngine::timeLimit() const { return m_interp->timeLimitMs; }

void VbsEngine::setMemoryLimit(qint64 bytes) { m_interp->memoryLimit = std::max<qint64>(bytes, 0); }
qint64 VbsEngine::memoryLimit() const { return m_interp->memoryLimit; }

void VbsEngine::setAllowUI(bool allow) { m_interp->allowUI = allow; }
bool VbsEngine::allowUI() const { return m_interp->allowUI; }

bool VbsEngine::addObject(const QString &name, QObject *object, bool membersGlobal)
{
    if (name.isEmpty() || !object)
        return false;
    std::shared_ptr<Context> ctx = m_interp->context();
    const QString lower = name.toLower();
    for (const HostEntry &h : ctx->hosts)
        if (h.lower == lower)
            return false;
    HostEntry entry;
    entry.name = name;
    entry.lower = lower;
    entry.object = object;
    entry.meta = object->metaObject();
    entry.wrapper = wrapHostObject(object);
    entry.membersGlobal = membersGlobal;
    ctx->hosts.push_back(entry);
    *ctx->declareGlobal(lower) = entry.wrapper;
    ctx->bump();
    return true;
}

bool VbsEngine::addCode(const QString &code, const QString &sourceName)
{
    std::shared_ptr<Unit> unit;
    try {
        unit = parseUnit(code);
    } catch (const ScriptError &e) {
        report(toVbsError(e, nullptr, code, sourceName));
        return false;
    }
    unit->name = sourceName;
    std::shared_ptr<Context> keep = m_interp->context();
    InterpScope scope(*m_interp);
    try {
        m_interp->addUnit(unit);
    } catch (ScriptError &e) {
        m_interp->locate(e);
        report(toVbsError(e, static_cast<const Unit *>(e.unit), code));
        return false;
    } catch (const ScriptStopped &why) {
        report(stopped(why));
        return false;
    } catch (const std::bad_alloc &) {
        report(failure(err::OutOfMemory));
        return false;
    } catch (const std::exception &) {
        report(failure(AutomationError));
        return false;
    }
    return true;
}

std::optional<VbsError> VbsEngine::syntaxError(const QString &code, const QString &sourceName)
{
    try {
        parseUnit(code);
    } catch (const ScriptError &e) {
        return toVbsError(e, nullptr, code, sourceName);
    }
    return std::nullopt;
}

bool VbsEngine::hasProcedure(const QString &name) const
{
    return m_interp->findProc(name.toLower()) != nullptr;
}

VbsResult VbsEngine::run(const QString &procedureName, const QVariantList &args)
{
    VbsResult result;
    std::shared_ptr<Context> keep = m_interp->context();
    ProcDecl *proc = m_interp->findProc(procedureName.toLower());
    if (!proc || proc->params.size() != size_t(args.size())) {
        ScriptError e;
        e.number = proc ? err::WrongArgs : err::NotDefined;
        result.error = toVbsError(e, nullptr, QString());
        m_lastError = result.error;
        return result;
    }
    InterpScope scope(*m_interp);
    try {
        std::vector<Value> values;
        values.reserve(size_t(args.size()));
        for (const QVariant &a : args)
            values.push_back(fromQVariant(a));
        const Value r = m_interp->callByName(proc, values);
        result.value = toQVariant(r);
        result.ok = true;
    } catch (ScriptError &e) {
        m_interp->locate(e);
        result.error = toVbsError(e, static_cast<const Unit *>(e.unit), QString());
        report(result.error);
    } catch (const ScriptStopped &why) {
        result.error = stopped(why);
        report(result.error);
    } catch (const std::bad_alloc &) {
        result.error = failure(err::OutOfMemory);
        report(result.error);
    } catch (const std::exception &) {
        result.error = failure(AutomationError);
        report(result.error);
    }
    return result;
}

void VbsEngine::reset()
{
    m_interp->resetContext();
}

void VbsEngine::setErrorHandler(std::function<void(const VbsError &)> handler) { m_onError = std::move(handler); }

void VbsEngine::setMsgBoxHandler(std::function<int(const QString &, int, const QString &)> handler)
{
    m_interp->msgBox = std::move(handler);
}

void VbsEngine::setInputBoxHandler(std::function<QString(const QString &, const QString &, const QString &)> handler)
{
    m_interp->inputBox = std::move(handler);
}

VbsError VbsEngine::lastError() const { return m_lastError; }

bool VbsEngine::inScript() { return currentInterp() != nullptr; }

QStringList VbsEngine::scriptMemberNames(const QMetaObject &hostClass) { return hostMemberNames(&hostClass); }

void VbsEngine::raiseInScript(int number, const QString &description)
{
    raise(number, description.isEmpty() ? errorDescription(number) : description);
}

void VbsEngine::report(const VbsError &e)
{
    m_lastError = e;
    if (m_onError)
        m_onError(e);
}
