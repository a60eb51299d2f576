#include "FakeWindows.h"

#include "core/WindowRegistry.h"

#include <QTest>

class TestWindowRegistry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keysIgnoreCaseAndKeepOrder()
    {
        WindowRegistry registry;
        FakeChannel first, second;
        QVERIFY(registry.add("#Tarvex", &first));
        QVERIFY(registry.add("#other", &second));
        QVERIFY(!registry.add("#TARVEX", &second));   // one window per key, whatever the case
        QCOMPARE(registry.size(), 2);
        QCOMPARE(registry.find("#tarvex"), &first);
        QCOMPARE(registry.at(0), &first);
        QCOMPARE(registry.at(1), &second);
        QCOMPARE(registry.at(2), nullptr);
        // keys() gives the spelling used when the window was added, not the one used in later
        // lookups.
        QCOMPARE(registry.keys(), QStringList({"#Tarvex", "#other"}));
        QVERIFY(registry.remove("#TARVEX"));
        QVERIFY(!registry.remove("#tarvex"));
        // Removal closes the gap: "#other" moves from position 1 to 0.
        QCOMPARE(registry.at(0), &second);
    }

    // A renamed window keeps its place; a key another window has, or a missing one, changes nothing.
    void renameKeepsThePlace()
    {
        WindowRegistry registry;
        FakeMessage alice, bob, carol;
        registry.add("alice", &alice);
        registry.add("bob", &bob);
        registry.add("carol", &carol);
        QVERIFY(registry.rename("BOB", "robert"));
        QCOMPARE(registry.keys(), QStringList({"alice", "robert", "carol"}));
        QCOMPARE(registry.find("Robert"), &bob);
        QCOMPARE(registry.find("bob"), nullptr);
        QVERIFY(registry.rename("robert", "Robert"));   // only the letter case changes
        QCOMPARE(registry.keys(), QStringList({"alice", "Robert", "carol"}));
        // "CAROL" differs from carol's key only in case, so it counts as taken and the rename is
        // refused.
        QVERIFY(!registry.rename("alice", "CAROL"));
        QVERIFY(!registry.rename("nobody", "dave"));
        QCOMPARE(registry.keys(), QStringList({"alice", "Robert", "carol"}));
        QCOMPARE(registry.find("carol"), &carol);
    }

    void scriptsReachWindowsByKeyOrOneBasedPosition()
    {
        WindowRegistry registry;
        FakeMessage alice, bob;
        registry.add("Alice", &alice);
        registry.add("Bob", &bob);
        QCOMPARE(registry.Count(), 2);
        // The type held by the QVariant picks the lookup: a number is a position counted from 1,
        // so 3 is past the end of two windows.
        QCOMPARE(registry.Item(QVariant(1)), &alice);
        QCOMPARE(registry.Item(QVariant(2)), &bob);
        QCOMPARE(registry.Item(QVariant(3)), nullptr);
        QCOMPARE(registry.Item(QVariant("BOB")), &bob);
        QCOMPARE(registry.Item(QVariant("2")), nullptr);   // a text is a key, never a position
    }

    void destroyedWindowIsDroppedNotDangling()
    {
        WindowRegistry registry;
        // On the heap, so the test can destroy it while it is still registered.
        auto *gone = new FakeChannel;
        FakeChannel kept;
        registry.add("#gone", gone);
        registry.add("#kept", &kept);
        delete gone;
        // No remove() was called; deleting the window is enough to drop its entry and move "#kept"
        // to position 0.
        QCOMPARE(registry.size(), 1);
        QCOMPARE(registry.find("#gone"), nullptr);
        QCOMPARE(registry.at(0), &kept);
    }
};

QTEST_GUILESS_MAIN(TestWindowRegistry)
#include "tst_window_registry.moc"
