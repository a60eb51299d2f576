#include "windows/MainWindow.h"

#include "windows/KeyedTabBar.h"

#include <QAction>

// The frame's keys, active wherever the focus is in the frame: Alt+1 .. Alt+9 and Alt+0 pick
// tabs 1 to 10, Ctrl+PgUp / Ctrl+PgDn and Ctrl+Shift+Tab / Ctrl+Tab the previous and next tab.
// Ctrl+W, which closes the current window as its close box does, is the sub-window's own
// Close shortcut (QKeySequence::Close).

void MainWindow::buildKeys()
{
    auto addKey = [this](const QList<QKeySequence> &keys, std::function<void()> run) {
        auto *action = new QAction(this);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, std::move(run));
        addAction(action);
    };
    for (int number = 1; number <= 10; ++number) {
        addKey({QKeySequence(Qt::ALT | Qt::Key(Qt::Key_0 + number % 10))}, [this, number] { selectTabAt(number - 1); });
    }
    addKey({QKeySequence(Qt::CTRL | Qt::Key_PageUp), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)},
           [this] { stepTab(-1); });
    addKey({QKeySequence(Qt::CTRL | Qt::Key_PageDown), QKeySequence(Qt::CTRL | Qt::Key_Tab)}, [this] { stepTab(1); });
}

void MainWindow::selectTabAt(int index)
{
    if (index >= 0 && index < m_tabs->count())
        tabClicked(index);
}

void MainWindow::stepTab(int step)
{
    const int count = m_tabs->count();
    if (count > 0)
        tabClicked(((m_tabs->currentIndex() + step) % count + count) % count);
}
