// The sound plug-in: Qt Multimedia behind the sound player. The ticker loads this library once a
// process of its own (desktop --sound-check) found a device with it, so it carries no audio stack
// while it only scrolls or has nowhere to play. Where that process cannot run the ticker looks
// itself and unloads the library again without a device: the look leaves nothing outside it (no
// object, message handler or registered type) that would outlive it.
#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QString>
#include <QUrl>

namespace {

// The audio back-end reports a missing sound server in its own words as it starts; the first
// look at the devices runs under this handler, and the program says it once in plain words.
void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

extern "C" Q_DECL_EXPORT bool oddmarkHaveAudioDevice()
{
    static bool started = false;
    if (!started) {
        started = true;
        const QtMessageHandler previous = qInstallMessageHandler(dropMessage);
        const bool any = !QMediaDevices::audioOutputs().isEmpty();
        qInstallMessageHandler(previous);
        return any;
    }
    return !QMediaDevices::audioOutputs().isEmpty();
}

extern "C" Q_DECL_EXPORT void oddmarkPlaySound(const QString& path)
{
    // One effect for the program: a new sound replaces the one playing, as the system's sound call does.
    // It belongs to the application so that it goes before the audio system does.
    static QPointer<QSoundEffect> effect;
    if (!effect) {
        effect = new QSoundEffect(QCoreApplication::instance());
    }
    effect->stop();
    effect->setSource(QUrl::fromLocalFile(path));
    effect->play();
}
