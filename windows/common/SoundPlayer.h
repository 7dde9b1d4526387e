#pragma once

#include <QString>

#include <functional>

// Plays a .wav file asynchronously, one sound at a time; a missing file plays nothing. Tests
// replace the player.
namespace SoundPlayer {

using Player = std::function<void(const QString& path)>;

// Installs a player; an empty one puts the real one back.
void setPlayer(Player player);
// Starts the file and returns at once; a sound still playing is cut off.
void play(const QString& path);
// Plays the sound file name of the images folder, found without regard to case.
void playImage(const QString& name);

} // namespace SoundPlayer
