#pragma once

#include <QString>
#include <Qt>
#include <QStringList>

#include <functional>

class ClientManager;
class QWidget;

// Process-wide values and helpers shared by the main window and the conversation windows.
namespace Common {

// The state (normal or maximized) of the last conversation window resized while not minimized;
// the main window restores a window from its tab in this state.
inline Qt::WindowState LastWindowState = Qt::WindowNoState;
// Set by a conversation window that hid itself because the user minimized it; every tab
// click clears it.
inline bool HiddenByMinimize = false;

// Opens a DCC chat window and offers the chat to `nick` (an empty nick opens nothing).
void StartDccChat(ClientManager &client, const QString &nick);

// Lets the user choose files ("DCC Send", several at once) and offers each to `nick` in a
// transfer window of its own. A cancelled dialog or an empty nick opens nothing.
void PickFilesAndSend(ClientManager &client, QWidget *dialogParent, const QString &nick);

// Test-only: replaces the file dialog of PickFilesAndSend (an empty function restores it).
void SetFilePickerForTests(std::function<QStringList()> picker);

} // namespace Common
