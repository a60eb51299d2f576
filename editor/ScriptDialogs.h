#pragma once

#include "core/ScriptManager.h"
#include "dialogs/BotSetupDialog.h"   // complete types for SettingsDialogs' inline getters
#include "dialogs/SetupDialog.h"
#include "dialogs/SettingsDialogs.h"
#include "editor/ScriptEditor.h"

#include <QMessageBox>
#include <QPointer>

#include <functional>


// The dialog layer with scripting: the script host of the client manager, whose error reports
// and script message and input boxes are Qt dialogs over the main window, and the script editor
// as a child window of the main window.
class ScriptDialogs : public SettingsDialogs
{
public:
    ScriptDialogs();
    ~ScriptDialogs() override;

    ScriptHostFactory scriptHostFactory() override;
    void clientReady(ClientManager &client, QWidget *frame) override;
    // Shows the one script editor, loading it (and so reading both files) when it is not open.
    void showScriptEditor() override;
    // "ScriptEditor": asks the editor's close question and closes it; other names as before.
    void unload(const QString &name) override;

    ScriptEditor *scriptEditor() const { return m_editor; }

private:
    QPointer<ClientManager> m_client;
    QPointer<QWidget> m_frame;
    QPointer<ScriptEditor> m_editor;
};

// A script's MsgBox as a QMessageBox: VBScript's button, icon and default-button flags, and the
// number VBScript returns for the button pressed.
struct ScriptMessageBoxLayout {
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};
ScriptMessageBoxLayout ScriptMessageBoxLayoutOf(int vbButtons);
int ScriptMessageBoxAnswer(QMessageBox::StandardButton pressed);

// Opens the script editor at a line of a script file ("required.scp" or "user.scp", 1-based).
using ShowScriptLine = std::function<void(const QString &file, int line)>;

// The window-layer callbacks of the script host: Qt dialogs over the widget parentOf() gives
// when they open. A "Script Error" box that knows its file and line offers "Show in editor",
// which calls showLine after the box closed.
// `lineName` names the file and line of an error as the editor numbers it (ScriptLineName); by
// default "file, line N".
using ScriptLineNamer = std::function<QString(const QString &file, int line)>;
ScriptManager::Ui ScriptDialogCallbacks(std::function<QWidget *()> parentOf, ShowScriptLine showLine = {},
                                        ScriptLineNamer lineName = {});
