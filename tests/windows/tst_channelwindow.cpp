#include "windows/ChannelWindow.h"
#include "windows/NickList.h"
#include "windows/RichTextView.h"
#include "windows/TopicBar.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

// The channel window's own widgets, without a client: the nick list through its view as the
// session drives it, the member menu, the counts and the topic bar.
class TestChannelWindow : public QObject
{
    Q_OBJECT

    static const MemberPrefixes &usualRanks()
    {
        static const MemberPrefixes ranks(QStringLiteral("qaohv"), QStringLiteral("~&@%+"));
        return ranks;
    }

    // "+ov x x" as the mode handler gives it: each letter with its parameter.
    static void applyModes(NickListView &list, const QString &modes, const QStringList &params,
                           const MemberPrefixes &ranks)
    {
        QChar sign = u'+';
        qsizetype next = 0;
        for (const QChar letter : modes) {
            if (letter == u'+' || letter == u'-')
                sign = letter;
            else
                list.applyMemberMode(params.value(next++), sign, letter, ranks);
        }
    }

private Q_SLOTS:
    void prefixesAfterModeChanges_data()
    {
        QTest::addColumn<QString>("names");     // a names reply's entry for x
        QTest::addColumn<QString>("changes");   // "modes params..." lines, separated by "|"
        QTest::addColumn<QString>("shown");
        QTest::newRow("+ov then -o keeps +") << "x" << "+ov x x|-o x" << "+x";
        QTest::newRow("+ov then -v keeps @") << "x" << "+ov x x|-v x" << "@x";
        QTest::newRow("+o then +v shows both") << "x" << "+o x|+v x" << "@+x";
        QTest::newRow("multi-prefix names kept whole") << "@+x" << "" << "@+x";
        QTest::newRow("multi-prefix names, then -o") << "@+x" << "-o x" << "+x";
        QTest::newRow("without multi-prefix, -o of @x") << "@x" << "-o x" << "x";
        QTest::newRow("without multi-prefix, +v, -o") << "@x" << "+v x|-o x" << "+x";
        QTest::newRow("other letters leave it") << "+x" << "+b x!*@*|+l 5|-k key" << "+x";
        QTest::newRow("mode for someone else") << "x" << "+o y" << "x";
        QTest::newRow("owner, op taken") << "~@x" << "-o x" << "~x";
    }

    void prefixesAfterModeChanges()
    {
        QFETCH(QString, names);
        QFETCH(QString, changes);
        NickList list;
        list.setPrefixOrder(usualRanks());
        list.insertFirst(QStringLiteral("x"), names);
        list.insertFirst(QStringLiteral("y"), QStringLiteral("y"));
        for (const QString &change : changes.split(u'|', Qt::SkipEmptyParts)) {
            QStringList words = change.split(u' ');
            const QString modes = words.takeFirst();
            applyModes(list, modes, words, usualRanks());
        }
        QTEST(list.text(QStringLiteral("X")), "shown");
        QCOMPARE(list.prefixes(QStringLiteral("x"), usualRanks()), list.text(QStringLiteral("x")).chopped(1));
    }

    void sortsByRankThenName()
    {
        NickList list;
        list.setPrefixOrder(usualRanks());
        for (const QString &entry : {"zed", "+Bob", "@carol", "alice", "%hal", "~Own", "@+Dave", "+amy", "&adm"})
            list.insertFirst(MemberPrefixes::Entry(usualRanks().split(entry)).nick, entry);
        QCOMPARE(list.keys(), (QStringList{"Own", "adm", "carol", "Dave", "hal", "amy", "Bob", "alice", "zed"}));
        // Voice taken from an operator who has both: still among the operators.
        list.applyMemberMode(QStringLiteral("Dave"), u'-', u'v', usualRanks());
        QCOMPARE(list.keys().indexOf(QStringLiteral("Dave")), 3);
        list.applyMemberMode(QStringLiteral("zed"), u'+', u'o', usualRanks());
        QCOMPARE(list.keys().mid(2, 3), (QStringList{"carol", "Dave", "zed"}));
        QCOMPARE(list.operatorCount(), 5);   // owner, admin and three operators

        // A server whose PREFIX ranks voice above half-operators re-sorts the rows.
        list.setPrefixOrder(MemberPrefixes(QStringLiteral("ovh"), QStringLiteral("@+%")));
        QCOMPARE(list.keys().mid(0, 3), (QStringList{"carol", "Dave", "zed"}));
        QCOMPARE(list.keys().mid(3, 2), (QStringList{"amy", "Bob"}));
        QCOMPARE(list.keys().at(5), QStringLiteral("hal"));
    }

    void nickChangeKeepsEveryPrefix()
    {
        NickList list;
        list.insertFirst(QStringLiteral("old"), QStringLiteral("@+old"));
        // What the nick change handler does: the prefixes go with the member to the new nick.
        const QString prefixes = list.prefixes(QStringLiteral("old"), usualRanks());
        list.remove(QStringLiteral("old"));
        list.insertFirst(QStringLiteral("new"), prefixes + QStringLiteral("new"));
        QCOMPARE(list.text(QStringLiteral("new")), QStringLiteral("@+new"));
    }

    void coloursAndAway()
    {
        NickList list;
        list.insertFirst(QStringLiteral("alice"), QStringLiteral("@alice"));
        list.insertFirst(QStringLiteral("bob"), QStringLiteral("bob"));
        QListWidgetItem *alice = list.item(0);
        const QColor own = alice->foreground().color();
        // The same nick has the same colour in another list and in another letter case.
        NickList other;
        other.insertFirst(QStringLiteral("ALICE"), QStringLiteral("ALICE"));
        QCOMPARE(other.item(0)->foreground().color(), own);
        // A rank change keeps it; away greys it; back gives it again.
        list.setText(QStringLiteral("alice"), QStringLiteral("alice"));
        QCOMPARE(list.item(list.keys().indexOf(QStringLiteral("alice")))->foreground().color(), own);
        list.setAway(QStringLiteral("alice"), true);
        QVERIFY(list.isAway(QStringLiteral("alice")));
        const QColor away = list.item(list.keys().indexOf(QStringLiteral("alice")))->foreground().color();
        QCOMPARE(away, list.palette().color(QPalette::Disabled, QPalette::Text));
        list.setAway(QStringLiteral("alice"), false);
        QCOMPARE(list.item(list.keys().indexOf(QStringLiteral("alice")))->foreground().color(), own);
        // Nicks differ in colour (most of the time: a handful of nicks shows more than one).
        QSet<QRgb> colours;
        for (const char *nick : {"alice", "bob", "carol", "dave", "erin", "frank"}) {
            list.insertFirst(QString::fromLatin1(nick), QString::fromLatin1(nick));
            colours.insert(list.item(list.keys().indexOf(QString::fromLatin1(nick)))->foreground().color().rgb());
        }
        QVERIFY(colours.size() >= 3);
    }

    void headerShowsModesAndCounts()
    {
        ChannelWindow window(nullptr);
        window.resize(600, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        NickListView *list = window.nickList();
        for (const QString &entry : {"@a", "@+b", "~c", "+d", "e"})
            list->insertFirst(usualRanks().split(entry).nick, entry);
        QCoreApplication::processEvents();
        QCOMPARE(window.membersHeader()->text(), QStringLiteral("3 ops, 5 total"));
        window.setChannelModes(QStringLiteral("+nt"));
        list->applyMemberMode(QStringLiteral("b"), u'-', u'o', usualRanks());
        list->remove(QStringLiteral("e"));
        QCoreApplication::processEvents();
        QCOMPARE(window.membersHeader()->text(), QStringLiteral("+nt\n2 ops, 4 total"));
        // Both lines fit: the bars grew, and the text and the list start below them.
        const int twoLines = 2 * window.membersHeader()->fontMetrics().lineSpacing();
        QVERIFY(window.membersHeader()->height() >= twoLines);
        QCOMPARE(window.nicklist()->y(), window.membersHeader()->height());
        QCOMPARE(window.chanrtb()->y(), window.topicBar()->height());
        list->remove(QStringLiteral("a"));
        list->remove(QStringLiteral("c"));
        QCoreApplication::processEvents();
        QCOMPARE(window.membersHeader()->text(), QStringLiteral("+nt\n0 ops, 2 total"));
        list->applyMemberMode(QStringLiteral("d"), u'+', u'o', usualRanks());
        QCoreApplication::processEvents();
        QCOMPARE(window.membersHeader()->text(), QStringLiteral("+nt\n1 op, 2 total"));
    }

    void menuCommands_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("Query") << "query_sbmnu" << QStringList{"/query bob"};
        QTest::newRow("Whois") << "whois_sbmnu" << QStringList{"/whois bob"};
        QTest::newRow("Op") << "op_sbmnu" << QStringList{"/op #chat bob"};
        QTest::newRow("Deop") << "deop_sbmnu" << QStringList{"/deop #chat bob"};
        QTest::newRow("Voice") << "voice_sbmnu" << QStringList{"/voice #chat bob"};
        QTest::newRow("Devoice") << "devoice_sbmnu" << QStringList{"/devoice #chat bob"};
        QTest::newRow("Kick") << "kick_sbmnu" << QStringList{"/kick #chat bob Bye!"};
        QTest::newRow("Ban") << "ban_sbmnu" << QStringList{"/ban #chat bob"};
        QTest::newRow("Kick and ban") << "kickban_sbmnu" << QStringList{"/ban #chat bob", "/kick #chat bob Bye!"};
        QTest::newRow("Ignore") << "ignore_sbmnu" << QStringList{"/ignore bob"};
        QTest::newRow("Send file") << "dccsnd_mnu" << QStringList{"/dcc bob"};
        QTest::newRow("Chat") << "dcccht_sbmnu" << QStringList{"/chat bob"};
    }

    void menuCommands()
    {
        QFETCH(QString, entry);
        QFETCH(QStringList, lines);
        ChannelWindow window(nullptr);
        window.setWindowTag(QStringLiteral("#chat"));
        window.nickList()->insertFirst(QStringLiteral("bob"), QStringLiteral("+bob"));
        QSignalSpy requested(&window, &ChannelWindow::commandRequested);
        QAction *action = window.nickMenuFor(QStringLiteral("bob"))->findChild<QAction *>(entry);
        QVERIFY(action);
        action->trigger();
        QStringList sent;
        for (const QList<QVariant> &arguments : requested)
            sent << arguments.at(0).toString();
        QCOMPARE(sent, lines);
    }

    void menuEntriesFitTheMember()
    {
        ChannelWindow window(nullptr);
        window.nickList()->insertFirst(QStringLiteral("op"), QStringLiteral("@op"));
        window.nickList()->insertFirst(QStringLiteral("voiced"), QStringLiteral("+voiced"));
        auto shown = [&](const QString &nick) {
            QStringList texts;
            for (QAction *action : window.nickMenuFor(nick)->actions())
                if (action->isVisible() && !action->isSeparator())
                    texts << action->text();
            return texts;
        };
        QCOMPARE(shown(QStringLiteral("op")),
                 (QStringList{"Query", "Whois", "Deop", "Voice", "Kick", "Ban", "Kick and ban", "Ignore", "Send file",
                              "Chat", "Copy nick"}));
        QCOMPARE(shown(QStringLiteral("voiced")).mid(2, 2), (QStringList{"Op", "Devoice"}));
        QCOMPARE(window.nickMenu()->title(), QStringLiteral("voiced"));

        window.nickMenuFor(QStringLiteral("voiced"))->findChild<QAction *>(QStringLiteral("copynick_sbmnu"))->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("voiced"));
    }

    void doubleClickOpensThePrivateWindow()
    {
        ChannelWindow window(nullptr);
        window.nickList()->insertFirst(QStringLiteral("bob"), QStringLiteral("@bob"));
        QSignalSpy requested(&window, &ChannelWindow::commandRequested);
        NickList *list = window.nicklist();
        Q_EMIT list->itemDoubleClicked(list->item(0));
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested.at(0).at(0).toString(), QStringLiteral("/query bob"));
    }

    void nickInTheTextHasTheMenu_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("word");     // the word right-clicked
        QTest::addColumn<QString>("nick");     // the menu's nick ("" none)
        QTest::newRow("own line") << "<bob> hello there" << "<bob>" << "bob";
        QTest::newRow("classic own line") << "[[bob]]   hello" << "[[bob]]" << "";
        QTest::newRow("addressed") << "carol: bob, look" << "bob," << "bob";
        QTest::newRow("with a prefix") << "<@bob> hi" << "<@bob>" << "bob";
        QTest::newRow("nick with brackets") << "[away]|x: hi" << "[away]|x:" << "[away]|x";
        QTest::newRow("not a member") << "carol: hi bob" << "carol:" << "";
        QTest::newRow("event line") << "* bob has joined" << "bob" << "bob";
    }

    void nickInTheTextHasTheMenu()
    {
        QFETCH(QString, line);
        QFETCH(QString, word);
        QFETCH(QString, nick);
        ChannelWindow window(nullptr);
        window.resize(700, 400);
        window.nickList()->insertFirst(QStringLiteral("bob"), QStringLiteral("bob"));
        window.nickList()->insertFirst(QStringLiteral("[away]|x"), QStringLiteral("[away]|x"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        RichTextView *view = window.chanrtb();
        LineStyle style;
        style.timestampFormat.clear();
        view->appendStyledLine(line, style);
        view->flush();
        view->repaint();
        // The middle of the word: found by its place in the laid out line.
        const QFontMetrics metrics(view->lineFont(0));
        const int at = int(line.indexOf(word));
        const int x = 3 + metrics.horizontalAdvance(line.left(at)) + metrics.horizontalAdvance(word) / 2;
        const QPoint point(x, metrics.height() / 2);
        QCOMPARE(view->nickAt(point), nick);
        if (nick.isEmpty())
            return;   // the view's own menu would open (and wait for the user)
        QSignalSpy asked(view, &RichTextView::nickMenuRequested);
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, view->viewport()->mapToGlobal(point));
        QApplication::sendEvent(view->viewport(), &event);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).at(0).toString(), nick);
        QVERIFY(window.nickMenu()->isVisible());
        QCOMPARE(window.nickMenu()->title(), nick);
        window.nickMenu()->hide();
    }

    void topicBarShowsTheTopic()
    {
        TopicBar bar;
        bar.setTopic(QStringLiteral("\x02Welcome\x02 to \x03" "04red\x03 https://example.org/x and #help & <b>"));
        const QString html = bar.label()->text();
        QVERIFY2(html.contains(QStringLiteral("font-weight:bold")), qPrintable(html));
        QVERIFY2(html.contains(QStringLiteral("color:#ff0000")), qPrintable(html));
        QVERIFY2(html.contains(QStringLiteral("<a href=\"https://example.org/x\">")), qPrintable(html));
        QVERIFY2(html.contains(QStringLiteral("<a href=\"channel:#help\">")), qPrintable(html));
        QVERIFY2(html.contains(QStringLiteral("&amp; &lt;b&gt;")), qPrintable(html));   // text, not markup
        QVERIFY(!html.contains(QChar(0x02)));
        // The whole topic, without codes, as the tooltip.
        QCOMPARE(bar.label()->toolTip(), QStringLiteral("Welcome to red https://example.org/x and #help & <b>"));

        QSignalSpy channel(&bar, &TopicBar::channelActivated);
        Q_EMIT bar.label()->linkActivated(QStringLiteral("channel:#help"));
        QCOMPARE(channel.size(), 1);
        QCOMPARE(channel.at(0).at(0).toString(), QStringLiteral("#help"));

        QVERIFY(!bar.label()->font().italic());

        // No topic: the words in italics, shown as they are (no markup in the label).
        bar.setTopic(QString());
        QCOMPARE(bar.label()->text(), QStringLiteral("No topic"));
        QCOMPARE(bar.label()->textFormat(), Qt::PlainText);
        QVERIFY(bar.label()->font().italic());
        // A topic again: formatted, upright.
        bar.setTopic(QStringLiteral("back"));
        QCOMPARE(bar.label()->textFormat(), Qt::RichText);
        QVERIFY(!bar.label()->font().italic());
    }

    // Each sub-window's system menu keeps its icons, the later ones the first one's pixmaps.
    void subWindowsShareSystemMenuIcons()
    {
        QMdiArea area;
        QList<QMdiSubWindow *> subWindows;
        for (int i = 0; i < 3; ++i) {
            auto *window = new ChannelWindow(nullptr);
            QMdiSubWindow *subWindow = area.addSubWindow(window);
            window->attachTo(subWindow);
            subWindows.append(subWindow);
        }
        const QList<QAction *> first = subWindows.first()->systemMenu()->actions();
        int withIcons = 0;
        for (QMdiSubWindow *subWindow : subWindows.mid(1)) {
            const QList<QAction *> actions = subWindow->systemMenu()->actions();
            QCOMPARE(actions.size(), first.size());
            for (qsizetype i = 0; i < actions.size(); ++i) {
                QCOMPARE(actions[i]->icon().isNull(), first[i]->icon().isNull());
                if (!actions[i]->icon().isNull()) {
                    QCOMPARE(actions[i]->icon().cacheKey(), first[i]->icon().cacheKey());
                    ++withIcons;
                }
            }
        }
        QVERIFY(withIcons > 0);
    }

    void topicBarEditsWhenAllowed()
    {
        ChannelWindow window(nullptr);
        window.resize(600, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TopicBar *bar = window.topicBar();
        window.setTopic(QStringLiteral("old topic"));
        QSignalSpy edited(&window, &ChannelWindow::topicEdited);

        // Not allowed: a double click opens nothing.
        QTest::mouseDClick(bar->label(), Qt::LeftButton);
        QVERIFY(!bar->isEditing());

        window.setTopicEditable(true);
        QVERIFY(bar->label()->toolTip().contains(QStringLiteral("Double-click")));
        QTest::mouseDClick(bar->label(), Qt::LeftButton);
        QVERIFY(bar->isEditing());
        QCOMPARE(bar->editor()->text(), QStringLiteral("old topic"));
        // Escape gives up: nothing asked for.
        QTest::keyClick(bar->editor(), Qt::Key_Escape);
        QVERIFY(!bar->isEditing());
        QCOMPARE(edited.size(), 0);

        QTest::mouseDClick(bar->label(), Qt::LeftButton);
        bar->editor()->setText(QStringLiteral("new topic"));
        QTest::keyClick(bar->editor(), Qt::Key_Return);
        QVERIFY(!bar->isEditing());
        QCOMPARE(edited.size(), 1);
        QCOMPARE(edited.at(0).at(0).toString(), QStringLiteral("new topic"));
        // The bar shows what the server confirms, not what was typed.
        QCOMPARE(bar->topic(), QStringLiteral("old topic"));

        // The right to set it lost while editing: the editor closes, nothing is asked for.
        QTest::mouseDClick(bar->label(), Qt::LeftButton);
        bar->editor()->setText(QStringLiteral("another"));
        window.setTopicEditable(false);
        QVERIFY(!bar->isEditing());
        QCOMPARE(edited.size(), 1);
    }
};

QTEST_MAIN(TestChannelWindow)
#include "tst_channelwindow.moc"
