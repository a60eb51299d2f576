#pragma once

#include <QString>

#include <functional>

// What the sound module offers. The module (Qt Multimedia and the sound system's libraries) is
// loaded on the first highlight sound, so that a client that never plays one does not load it.
class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;
    // Plays the file without waiting; onFailure runs later, from the event loop, when the file
    // cannot be played.
    virtual void play(const QString &path, std::function<void()> onFailure) = 0;
};

// The module's one exported function: a new player, owned by the caller.
using SoundPlayerFactory = SoundPlayer *(*)();
#define SoundPlayerFactoryName "tarvexCreateSoundPlayer"
