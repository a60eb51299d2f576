// Every menu item and button of every window and dialog of the client does something: with the
// client connected to a real server, in a channel and a private conversation, and with every
// window and dialog opened the way a user opens them, each action and push or tool button is
// checked for a connection that handles it.
#include "E2eFixture.h"

#include "dialogs/NetworkEditDialog.h"

#include "windows/ChannelWindow.h"
#include "windows/ConsoleWindow.h"
#include "windows/InputLine.h"
#include "windows/QueryWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

// QObject::isSignalConnected is protected; a public using-declaration in a subclass names the
// same member, which may then be called on any object through the member pointer.
struct SignalProbe : QObject
{
    using QObject::isSignalConnected;
};

template<class Signal> bool Connected(const QObject *object, Signal signal)
{
    constexpr auto probe = &SignalProbe::isSignalConnected;
    return object && (object->*probe)(QMetaMethod::fromSignal(signal));
}

// Where a control sits, for the failure message: its window's title, then the control.
QString Describe(const QObject *control, const QString &text)
{
    QString window;
    for (const QObject *up = control; up; up = up->parent())
        if (auto *widget = qobject_cast<const QWidget *>(up); widget && widget->isWindow()) {
            window = widget->windowTitle().isEmpty() ? widget->objectName() : widget->windowTitle();
            break;
        }
    return QStringLiteral("%1: \"%2\" (%3 %4)")
        .arg(window, text, QString::fromLatin1(control->metaObject()->className()), control->objectName());
}

bool ActionActs(QAction *action)
{
    if (action->isSeparator() || action->menu())   // a submenu is walked itself
        return true;
    if (Connected(action, &QAction::triggered) || Connected(action, &QAction::toggled))
        return true;
    if (action->actionGroup() && Connected(action->actionGroup(), &QActionGroup::triggered))
        return true;
    // Menus and toolbars may handle their items together.
    for (QObject *owner : action->associatedObjects()) {
        if (auto *menu = qobject_cast<QMenu *>(owner); menu && Connected(menu, &QMenu::triggered))
            return true;
        if (auto *bar = qobject_cast<QToolBar *>(owner); bar && Connected(bar, &QToolBar::actionTriggered))
            return true;
    }
    return false;
}

bool ButtonActs(QAbstractButton *button)
{
    if (Connected(button, &QAbstractButton::clicked) || Connected(button, &QAbstractButton::pressed)
        || Connected(button, &QAbstractButton::released) || Connected(button, &QAbstractButton::toggled))
        return true;
    if (auto *push = qobject_cast<QPushButton *>(button); push && push->menu())
        return true;
    if (auto *tool = qobject_cast<QToolButton *>(button); tool && (tool->defaultAction() || tool->menu()))
        return true;   // the action is checked as an action
    // A standard button of a button box is handled by the box's accepted, rejected or clicked.
    for (QObject *up = button->parent(); up; up = up->parent())
        if (auto *box = qobject_cast<QDialogButtonBox *>(up))
            return Connected(box, &QDialogButtonBox::accepted) || Connected(box, &QDialogButtonBox::rejected)
                   || Connected(box, &QDialogButtonBox::clicked);
    if (QButtonGroup *group = button->group())
        return Connected(group, &QButtonGroup::buttonClicked) || Connected(group, &QButtonGroup::idClicked)
               || Connected(group, &QButtonGroup::buttonToggled) || Connected(group, &QButtonGroup::idToggled);
    return false;
}

// Every action and push or tool button of every window, shown or hidden, that does nothing.
// Check boxes and radio buttons are fields whose dialogs read them (Apply), not commands.
QStringList ControlsWithoutEffect()
{
    QStringList idle;
    QSet<QAction *> actions;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        QList<QWidget *> widgets = window->findChildren<QWidget *>();
        widgets.prepend(window);
        for (QWidget *widget : widgets) {
            for (QAction *action : widget->actions())
                actions.insert(action);
            if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
                if (qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button))
                    continue;
                if (!ButtonActs(button))
                    idle << Describe(button, button->text().isEmpty() ? button->toolTip() : button->text());
            }
        }
        for (QAction *action : window->findChildren<QAction *>())
            actions.insert(action);
    }
    for (QAction *action : std::as_const(actions))
        if (!ActionActs(action))
            idle << Describe(action, action->text().isEmpty() ? action->toolTip() : action->text());
    idle.sort();
    return idle;
}

QAction *Action(QWidget *root, const QString &name)
{
    QAction *found = root->findChild<QAction *>(name);
    if (!found)
        qWarning("no action %s", qPrintable(name));
    return found;
}

} // namespace

class TestControls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyMenuItemAndButtonHasAnEffect()
    {
        E2eFixture fixture({.realQuestions = true, .scripts = true});   // the offer box itself
        QVERIFY2(fixture.startAndConnect(), qPrintable(fixture.error()));
        MainWindow &frame = fixture.frame();
        auto peer = fixture.peer(QStringLiteral("walker"));
        QVERIFY(peer);

        // A channel, a private conversation and the windows a user opens from the menus and
        // the toolbar.
        QVERIFY(fixture.joinFromConsole(QStringLiteral("#walk")));
        E2eFixture::type(fixture.consoleInput(), QStringLiteral("/query walker hello"));
        QVERIFY(QTest::qWaitFor([&] { return fixture.message(QStringLiteral("walker")); }, 5000));
        E2eFixture::type(fixture.consoleInput(), QStringLiteral("/list"));
        for (const char *key : {"setup", "bot setup", "script editor", "notify"})
            Action(&frame, QString::fromLatin1(key))->trigger();
        Action(&frame, QStringLiteral("networklist_mnu"))->trigger();
        Action(&frame, QStringLiteral("about_mnu"))->trigger();
        for (QMenu *menu : frame.findChildren<QMenu *>())
            if (menu->objectName() == QLatin1String("mnuWindow"))
                Q_EMIT menu->aboutToShow();   // fills in the window list and File Transfers
        for (QAction *entry : frame.findChildren<QAction *>())
            if (entry->text() == QLatin1String("File &Transfers"))
                entry->trigger();
        // The network editor, from the Network List (a window-modal dialog that does not block).
        QPushButton *addNetwork = nullptr;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (!addNetwork)
                addNetwork = window->findChild<QPushButton *>(QStringLiteral("addNetwork"));
        QVERIFY(addNetwork);
        addNetwork->click();
        // A DCC chat offered to the peer, and a file the peer offers (its question box).
        E2eFixture::type(fixture.consoleInput(), QStringLiteral("/chat walker"));
        peer->send("PRIVMSG tester :\x01" "DCC SEND notes.txt 2130706433 5000 100\x01");
        QVERIFY(QTest::qWaitFor([] {
            for (QWidget *window : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible() && box->text().contains("notes.txt"))
                    return true;
            return false;
        }, 5000));
        QVERIFY(QTest::qWaitFor([] {
            for (QWidget *window : QApplication::topLevelWidgets())
                if (window->findChild<NetworkEditDialog *>())
                    return true;
            return false;
        }, 1000));

        const QStringList idle = ControlsWithoutEffect();
        QVERIFY2(idle.isEmpty(), qPrintable(QStringLiteral("\n") + idle.join(u'\n')));
    }

    // The walk itself tells a control without a handler from one with one.
    void walkFindsAnIdleButtonAndAnIdleAction()
    {
        QWidget window;
        window.setWindowTitle(QStringLiteral("Probe"));
        auto *idleButton = new QPushButton(QStringLiteral("Idle"), &window);
        auto *busyButton = new QPushButton(QStringLiteral("Busy"), &window);
        QObject::connect(busyButton, &QPushButton::clicked, &window, [] {});
        auto *idleAction = new QAction(QStringLiteral("Nothing"), &window);
        window.addAction(idleAction);
        auto *box = new QDialogButtonBox(QDialogButtonBox::Ok, &window);
        QObject::connect(box, &QDialogButtonBox::accepted, &window, &QWidget::close);

        QStringList idle = ControlsWithoutEffect().filter(QStringLiteral("Probe:"));
        QCOMPARE(idle, (QStringList{"Probe: \"Idle\" (QPushButton )", "Probe: \"Nothing\" (QAction )"}));
        QObject::connect(idleButton, &QPushButton::clicked, &window, [] {});
        QObject::connect(idleAction, &QAction::triggered, &window, [] {});
        QCOMPARE(ControlsWithoutEffect().filter(QStringLiteral("Probe:")), QStringList());
    }
};

QTEST_MAIN(TestControls)
#include "tst_controls.moc"
