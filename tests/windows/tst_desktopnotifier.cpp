// Desktop notifications inside the minimum gap are summed up when it ends, not dropped.
#include "windows/DesktopNotifier.h"

#include <QCoreApplication>
#include <QTest>

class TestDesktopNotifier : public QObject
{
    Q_OBJECT

    QStringList m_shown;

    void watch(DesktopNotifier &notifier)
    {
        notifier.setFallback([this](const QString &title, const QString &body) { m_shown << title + u'|' + body; });
    }

private Q_SLOTS:
    void initTestCase()
    {
        // No session bus: every notification goes to the fallback, where the test sees it.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarvex-test-bus");
    }
    void init() { m_shown.clear(); }

    void messagesWithinTheGapAreSummedUp()
    {
        DesktopNotifier notifier;
        watch(notifier);
        notifier.notify("Highlight in #rust", "<carol> tarvex: look", "#rust");
        QCOMPARE(m_shown, QStringList{"Highlight in #rust|<carol> tarvex: look"});
        notifier.notify("Message from alice", "<alice> hi", "alice");
        notifier.notify("Message from bob", "<bob> hello", "bob");
        notifier.notify("Message from alice", "<alice> there?", "alice");
        QCOMPARE(m_shown.size(), 1);   // nothing more inside the gap
        QTRY_COMPARE_WITH_TIMEOUT(m_shown.size(), 2, 3 * DesktopNotifier::MinimumIntervalMs);
        QCOMPARE(m_shown.at(1), QStringLiteral("3 new messages from alice, bob|<alice> there?"));
        // A gap past the second: anything still waiting would show in it.
        QTest::qWait(DesktopNotifier::MinimumIntervalMs + 200);
        QCOMPARE(m_shown.size(), 2);   // nothing waited
    }

    void aSingleWaitingMessageIsShownAsItIs()
    {
        DesktopNotifier notifier;
        watch(notifier);
        notifier.notify("Highlight in #rust", "first", "#rust");
        notifier.notify("Message from alice", "<alice> 0.15 s later", "alice");
        QTRY_COMPARE_WITH_TIMEOUT(m_shown.size(), 2, 3 * DesktopNotifier::MinimumIntervalMs);
        QCOMPARE(m_shown.at(1), QStringLiteral("Message from alice|<alice> 0.15 s later"));
    }

    void afterTheGapTheNextIsShownAtOnce()
    {
        DesktopNotifier notifier;
        watch(notifier);
        notifier.notify("Message from alice", "one", "alice");
        // Past the gap, by the clock the notifier keeps.
        QTest::qWait(DesktopNotifier::MinimumIntervalMs + 100);
        notifier.notify("Message from bob", "two", "bob");
        QCOMPARE(m_shown, (QStringList{"Message from alice|one", "Message from bob|two"}));
    }
};

QTEST_GUILESS_MAIN(TestDesktopNotifier)
#include "tst_desktopnotifier.moc"
