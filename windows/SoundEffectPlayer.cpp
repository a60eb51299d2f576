// The sound module: plays the highlight sound with Qt Multimedia. Loaded by HighlightSound on
// the first sound only.
#include "windows/SoundPlayer.h"

#include <QObject>
#include <QSoundEffect>
#include <QUrl>

namespace {
class SoundEffectPlayer : public SoundPlayer
{
public:
    SoundEffectPlayer()
    {
        QObject::connect(&m_effect, &QSoundEffect::statusChanged, &m_effect, [this] {
            if (m_effect.status() == QSoundEffect::Error && m_onFailure)
                m_onFailure();
        });
    }

    void play(const QString &path, std::function<void()> onFailure) override
    {
        m_onFailure = std::move(onFailure);
        // A file that failed before is read again: it may have been replaced since.
        const QUrl source = QUrl::fromLocalFile(path);
        if (m_effect.source() != source || m_effect.status() == QSoundEffect::Error) {
            m_effect.setSource(QUrl());
            m_effect.setSource(source);
        }
        m_effect.play();
    }

private:
    QSoundEffect m_effect;
    std::function<void()> m_onFailure;
};
} // namespace

extern "C" Q_DECL_EXPORT SoundPlayer *tarvexCreateSoundPlayer()
{
    return new SoundEffectPlayer;
}
