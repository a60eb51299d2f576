#include "windows/HighlightSound.h"

#include "windows/SoundPlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QPointer>
#include <QTimer>

HighlightSound::HighlightSound(QObject *parent) : QObject(parent) {}

// The player goes with this object, while the application still runs; the module itself stays
// loaded to the end of the process.
HighlightSound::~HighlightSound() = default;

QStringList HighlightSound::moduleFiles()
{
    const QString name = QStringLiteral(TARVEX_SOUND_MODULE_NAME);
    return {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(TARVEX_SOUND_MODULE_FROM_BIN "/") + name),
            QStringLiteral(TARVEX_SOUND_MODULE_BUILD_DIR "/") + name};
}

SoundPlayer *HighlightSound::player()
{
    if (m_player || m_moduleMissing)
        return m_player.get();
    QString problem = QStringLiteral("not found in %1").arg(moduleFiles().join(QStringLiteral(", ")));
    for (const QString &file : moduleFiles()) {
        if (!QFileInfo::exists(file))
            continue;
        QLibrary module(file);
        const auto create = reinterpret_cast<SoundPlayerFactory>(module.resolve(SoundPlayerFactoryName));
        if (create) {
            m_player.reset(create());
            return m_player.get();
        }
        problem = module.errorString();
    }
    m_moduleMissing = true;
    qWarning("No highlight sound: the sound module cannot be loaded (%s)", qPrintable(problem));
    return nullptr;
}

void HighlightSound::play(const QString &path)
{
    SoundPlayer *sound = player();
    if (!sound) {
        QTimer::singleShot(0, this, [this, path] { Q_EMIT cannotPlay(path); });
        return;
    }
    sound->play(path, [alive = QPointer<HighlightSound>(this), path] {
        if (alive)
            Q_EMIT alive->cannotPlay(path);
    });
}
