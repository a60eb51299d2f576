#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class SoundPlayer;

// Plays the highlight sound through the sound module, which it loads on the first sound only:
// Qt Multimedia and the sound system's libraries cost memory and start-up time that a client
// that never plays a sound should not pay.
class HighlightSound : public QObject
{
    Q_OBJECT
public:
    explicit HighlightSound(QObject *parent = nullptr);
    ~HighlightSound() override;

    // Plays the file without waiting; cannotPlay follows when it cannot be played, or when the
    // sound module cannot be loaded.
    void play(const QString &path);
    bool isModuleLoaded() const { return m_player != nullptr; }
    // Where the module is looked for: beside the installed program, then in the build tree.
    static QStringList moduleFiles();

Q_SIGNALS:
    void cannotPlay(QString path);

private:
    SoundPlayer *player();

    std::unique_ptr<SoundPlayer> m_player;
    bool m_moduleMissing = false;
};
