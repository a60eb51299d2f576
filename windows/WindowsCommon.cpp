#include "windows/WindowsCommon.h"

#include "core/ClientManager.h"
#include "core/WindowRegistry.h"
#include "windows/DccChatWindow.h"

#include <QFileDialog>

namespace {
std::function<QStringList()> &FilePickerOverride()
{
    static std::function<QStringList()> picker;
    return picker;
}
} // namespace

namespace Common {

void StartDccChat(ClientManager &client, const QString &nick)
{
    client.StartDccChat(nick);
}

void PickFilesAndSend(ClientManager &client, QWidget *dialogParent, const QString &nick)
{
    // Without a nick there is nobody to offer the files to: no dialog, no window.
    if (nick.trimmed().isEmpty())
        return;
    const QStringList paths = FilePickerOverride()
        ? FilePickerOverride()()
        : QFileDialog::getOpenFileNames(dialogParent, QStringLiteral("DCC Send"), QString(),
                                        QStringLiteral("All Files (*)"));
    if (paths.isEmpty())
        return;
    client.SendFilesTo(nick, paths);
}

void SetFilePickerForTests(std::function<QStringList()> picker)
{
    FilePickerOverride() = std::move(picker);
}

} // namespace Common
