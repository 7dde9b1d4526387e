#pragma once

#include <QString>

#include <chrono>
#include <functional>

// Plays a .wav file asynchronously, one sound at a time; a missing file plays nothing. Tests
// replace the player. The audio stack lives in a plug-in library loaded only once a device is
// known, so the ticker carries none while it only scrolls or has nowhere to play; without the
// plug-in sounds are off. Until then each sound first asks another process, the ticker's own
// program with kCheckOption, whether a device exists: the sound server's client library, once
// loaded, can never be unloaded, so the look is kept out of the ticker's memory.
namespace SoundPlayer {

// The plug-in's file name, beside the programs, and the entries it exports (C linkage).
inline constexpr char kFileName[] = "libOddmarkSound.so";
using HaveDeviceFunction = bool (*)();
inline constexpr char kHaveDeviceSymbol[] = "oddmarkHaveAudioDevice";
using PlayFunction = void (*)(const QString& path);
inline constexpr char kPlaySymbol[] = "oddmarkPlaySound";

// `desktop --sound-check PLUGIN` loads the plug-in, asks it for a device and exits with one of these.
inline constexpr char kCheckOption[] = "--sound-check";
enum CheckExit
{
    DeviceFound = 0,
    NoDevice = 1,
    NoPlugin = 2,
};
// What the check process does; needs a QCoreApplication.
CheckExit checkForDevice(const QString& library);

// Where the plug-in is looked for; empty: beside the program. A new place is tried with the next
// sound while the plug-in is not loaded.
void setLibraryPath(const QString& path);
QString libraryPath();
// The program run for the look; empty: `desktop` beside the program. Where it cannot be run the
// look is made in this process. A look that outlasts the deadline is killed and that sound is off.
void setCheckProgram(const QString& program);
void setCheckDeadline(std::chrono::milliseconds deadline);
// True while a look for a device runs in another process; sounds asked for meanwhile wait for it,
// and only the latest plays.
bool checking();
// True once a device was found: the plug-in then stays loaded for the rest of the run.
bool loaded();

using Player = std::function<void(const QString& path)>;

// Installs a player; an empty one puts the real one back.
void setPlayer(Player player);
// Starts the file and returns at once; a sound still playing is cut off.
void play(const QString& path);
// Plays the sound file name of the images folder, found without regard to case.
void playImage(const QString& name);

} // namespace SoundPlayer
