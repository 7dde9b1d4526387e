#pragma once

#include <QString>

#include <functional>

// Plays a .wav file asynchronously, one sound at a time; a missing file plays nothing. Tests
// replace the player. The audio stack lives in a plug-in library loaded with the first sound
// played, so the ticker carries none while it only scrolls; without the plug-in sounds are off.
// Where it finds no audio device it is unloaded again, and the next sound looks once more.
namespace SoundPlayer {

// The plug-in's file name, beside the programs, and the entries it exports (C linkage).
inline constexpr char kFileName[] = "libOddmarkSound.so";
using HaveDeviceFunction = bool (*)();
inline constexpr char kHaveDeviceSymbol[] = "oddmarkHaveAudioDevice";
using PlayFunction = void (*)(const QString& path);
inline constexpr char kPlaySymbol[] = "oddmarkPlaySound";

// Where the plug-in is looked for; empty: beside the program. A new place is tried with the next
// sound while the plug-in is not loaded.
void setLibraryPath(const QString& path);
QString libraryPath();
// True once a sound played through the plug-in: it then stays loaded for the rest of the run.
bool loaded();

using Player = std::function<void(const QString& path)>;

// Installs a player; an empty one puts the real one back.
void setPlayer(Player player);
// Starts the file and returns at once; a sound still playing is cut off.
void play(const QString& path);
// Plays the sound file name of the images folder, found without regard to case.
void playImage(const QString& name);

} // namespace SoundPlayer
