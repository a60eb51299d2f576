#include "editor/ScriptDialogs.h"

#include "core/ClientManager.h"
#include "core/ProgramDir.h"
#include "editor/ImmediateWindow.h"
#include "protocol/SocketRouter.h"
#include "windows/MainWindow.h"
#include "windows/WindowsCommon.h"

#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include <array>

namespace {

// VBScript's MsgBox buttons (the low three bits), in the order its default-button flags count.
const std::array<QList<QMessageBox::StandardButton>, 6> ButtonSets = {{
    {QMessageBox::Ok},
    {QMessageBox::Ok, QMessageBox::Cancel},
    {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore},
    {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel},
    {QMessageBox::Yes, QMessageBox::No},
    {QMessageBox::Retry, QMessageBox::Cancel},
}};

QString BoxTitle(const QString &title)
{
    return title.isEmpty() ? QApplication::applicationName() : title;
}

} // namespace

ScriptMessageBoxLayout ScriptMessageBoxLayoutOf(int vbButtons)
{
    const int set = vbButtons & 0x7;
    const QList<QMessageBox::StandardButton> &buttons = ButtonSets[size_t(set < int(ButtonSets.size()) ? set : 0)];
    ScriptMessageBoxLayout layout;
    for (QMessageBox::StandardButton button : buttons)
        layout.buttons |= button;
    switch (vbButtons & 0x70) {
    case 16: layout.icon = QMessageBox::Critical; break;
    case 32: layout.icon = QMessageBox::Question; break;
    case 48: layout.icon = QMessageBox::Warning; break;
    case 64: layout.icon = QMessageBox::Information; break;
    default: break;
    }
    const int defaultIndex = (vbButtons & 0x300) >> 8;
    layout.defaultButton = buttons.value(defaultIndex, buttons.first());
    return layout;
}

int ScriptMessageBoxAnswer(QMessageBox::StandardButton pressed)
{
    switch (pressed) {
    case QMessageBox::Ok: return 1;
    case QMessageBox::Abort: return 3;
    case QMessageBox::Retry: return 4;
    case QMessageBox::Ignore: return 5;
    case QMessageBox::Yes: return 6;
    case QMessageBox::No: return 7;
    default: return 2;   // vbCancel, also for a box closed without a button
    }
}

ScriptManager::Ui ScriptDialogCallbacks(std::function<QWidget *()> parentOf, ShowScriptLine showLine,
                                        ScriptLineNamer lineName)
{
    ScriptManager::Ui ui;
    ui.warning = [parentOf, showLine, lineName](const QString &title, const QString &text,
                                                const ScriptManager::ErrorPlace &place) {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parentOf());
        box.setTextFormat(Qt::PlainText);
        QPushButton *show = nullptr;
        if (!place.file.isEmpty() && place.line > 0) {
            const QString where = lineName ? lineName(place.file, place.line)
                                           : QStringLiteral("%1, line %2").arg(place.file).arg(place.line);
            box.setInformativeText(where + QStringLiteral(": ") + place.description);
            if (showLine) {
                show = box.addButton(QStringLiteral("Show in editor"), QMessageBox::ActionRole);
                show->setObjectName(QStringLiteral("showInEditor"));
            }
        }
        box.setDefaultButton(QMessageBox::Ok);
        box.exec();
        if (show && box.clickedButton() == show)
            showLine(place.file, place.line);
    };
    ui.messageBox = [parentOf](const QString &prompt, int buttons, const QString &title) {
        const ScriptMessageBoxLayout layout = ScriptMessageBoxLayoutOf(buttons);
        QMessageBox box(layout.icon, BoxTitle(title), prompt, layout.buttons, parentOf());
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(layout.defaultButton);
        return ScriptMessageBoxAnswer(QMessageBox::StandardButton(box.exec()));
    };
    ui.inputBox = [parentOf](const QString &prompt, const QString &title, const QString &defaultText) {
        bool ok = false;
        const QString text =
            QInputDialog::getText(parentOf(), BoxTitle(title), prompt, QLineEdit::Normal, defaultText, &ok);
        return ok ? text : QString();
    };
    return ui;
}

namespace {
// The engine numbers the lines of the files as they are on disk.
QString NameScriptLine(const QString &programDirectory, const QString &file, int line)
{
    const QString required = ReadScriptFile(QDir(programDirectory).filePath(QStringLiteral("required.scp")));
    return ScriptLineName(file, line, ParseRequiredScript(required));
}
} // namespace

ScriptDialogs::ScriptDialogs() = default;
ScriptDialogs::~ScriptDialogs() = default;

ScriptHostFactory ScriptDialogs::scriptHostFactory()
{
    // The host is created inside the client manager's construction, before clientReady names the
    // frame: the dialogs look their parent up when they open.
    return ScriptManager::factory(ScriptDialogCallbacks([this] { return m_frame.data(); },
                                                        [this](const QString &file, int line) {
                                                            showScriptEditor();
                                                            if (m_editor)
                                                                m_editor->showLine(file, line);
                                                        },
                                                        [this](const QString &file, int line) {
                                                            return NameScriptLine(m_client ? m_client->programDirectory()
                                                                                           : ProgramDirectory(),
                                                                                  file, line);
                                                        }));
}

void ScriptDialogs::clientReady(ClientManager &client, QWidget *frame)
{
    SettingsDialogs::clientReady(client, frame);
    m_client = &client;
    m_frame = frame;
}

void ScriptDialogs::showScriptEditor()
{
    auto *frame = qobject_cast<MainWindow *>(m_frame.data());
    if (!frame || !m_client)
        return;
    if (!m_editor) {
        m_editor = new ScriptEditor(m_client->programDirectory());
        QPointer<SocketRouter> router = m_client->router();
        m_editor->setModalHooks([router] { if (router) router->HoldEvents(); },
                                [router] { if (router) router->ReleaseEvents(); });
        m_editor->addPane(new ImmediateWindow([client = QPointer<ClientManager>(m_client)](const QString &line) {
            ScriptHost *scripts = client ? client->scripts() : nullptr;
            return scripts ? scripts->runImmediate(line) : QStringLiteral("Scripting is not available.");
        }));
        QMdiSubWindow *subWindow = frame->clientArea()->addSubWindow(m_editor);
        subWindow->setAttribute(Qt::WA_DeleteOnClose);
        subWindow->setWindowIcon(frame->windowIcon());
        // Cascaded from the top left like the conversation windows, and kept inside the area.
        const QSize area = frame->clientArea()->viewport()->size();
        const int step = 26 * ((frame->clientArea()->subWindowList().size() - 1) % 8);
        subWindow->resize(std::max(240, std::min(640, area.width() - step)),
                          std::max(160, std::min(480, area.height() - step)));
        subWindow->move(step, step);
    }
    auto *subWindow = qobject_cast<QMdiSubWindow *>(m_editor->parentWidget());
    m_editor->show();
    if (subWindow) {
        subWindow->show();
        frame->clientArea()->setActiveSubWindow(subWindow);
    }
}

void ScriptDialogs::unload(const QString &name)
{
    if (name != QLatin1String("ScriptEditor")) {
        SettingsDialogs::unload(name);
        return;
    }
    if (!m_editor)
        return;
    // At shutdown the question is asked once and the window goes whatever the answer.
    m_editor->AskToSaveChanges();
    if (QWidget *subWindow = m_editor->parentWidget())
        delete subWindow;
    else
        delete m_editor;
}
