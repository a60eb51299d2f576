// The scripting reference (docs/scripting.md) against the code: every example in it parses,
// and every BOT member its tables name is one scripts reach.
#include "core/ClientManager.h"
#include "vbs/VbsEngine.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {
QString Reference()
{
    QFile file(QStringLiteral(TARVEX_DOCS "/scripting.md"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The text of the section that begins with `heading` up to the next heading of its level.
QString Section(const QString &text, const QString &heading)
{
    const qsizetype start = text.indexOf(heading);
    if (start < 0)
        return {};
    const QString level = heading.section(u' ', 0, 0) + u' ';
    const qsizetype end = text.indexOf(u'\n' + level, start + heading.size());
    return text.mid(start, end < 0 ? -1 : end - start);
}
} // namespace

class TestScriptingReference : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyExampleParses()
    {
        const QString text = Reference();
        QVERIFY(!text.isEmpty());
        static const QRegularExpression block(QStringLiteral("```vb\\n(.*?)```"), QRegularExpression::DotMatchesEverythingOption);
        int examples = 0;
        for (const QRegularExpressionMatch &match : block.globalMatch(text)) {
            ++examples;
            const std::optional<VbsError> error = VbsEngine::syntaxError(match.captured(1));
            QVERIFY2(!error, qPrintable(QStringLiteral("%1 in: %2").arg(error ? error->description : QString(), error ? error->lineText : QString())));
        }
        QVERIFY(examples > 0);
    }

    // Waits for the members the client manager hands on to the script host (OverrideCommand,
    // SetTimer, KillTimer) and for Network.
    void everyBotMemberExists()
    {
        const QString bot = Section(Reference(), QStringLiteral("## BOT"));
        QVERIFY(!bot.isEmpty());
        const QStringList known = VbsEngine::scriptMemberNames(ClientManager::staticMetaObject);
        // The first column of the member tables: `Name ...`, several names separated by commas.
        static const QRegularExpression row(QStringLiteral("^\\| (`[^|]+)\\|"), QRegularExpression::MultilineOption);
        static const QRegularExpression name(QStringLiteral("`(\\w+)"));
        QStringList missing;
        int named = 0;
        for (const QRegularExpressionMatch &cells : row.globalMatch(bot)) {
            for (const QRegularExpressionMatch &member : name.globalMatch(cells.captured(1))) {
                const QString word = member.captured(1);
                if (word == u"Item" || word == u"For" || word == u"Count")
                    continue;   // the collections' own members
                ++named;
                if (!known.contains(word.toLower()))
                    missing.append(word);
            }
        }
        QVERIFY(named > 60);
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not reached by scripts: ") + missing.join(u' ')));
    }
};

QTEST_GUILESS_MAIN(TestScriptingReference)
#include "tst_scripting_reference.moc"
