#pragma once
#include <QList>
#include <QString>

#include <functional>

class QObject;

// The capture devices the desktop offers, for the settings page's microphone choice: each with
// an identifier that stays the same across launches and the name the desktop shows for it.
struct AudioInputDevice {
    QString id;
    QString name;
    bool operator==(const AudioInputDevice &) const = default;
};

class AudioDeviceCatalog {
public:
    virtual ~AudioDeviceCatalog() = default;
    // In the order the desktop lists them; empty when there are none.
    virtual QList<AudioInputDevice> audioInputs() const = 0;

    // The output new sounds go to: the desktop's default, by id; empty when there is none.
    virtual QString defaultAudioOutputId() const { return {}; }
    // Calls `changed` on `context`'s thread each time the default output becomes another one
    // (headphones plugged in, say), for as long as `context` lives.
    virtual void watchDefaultAudioOutput(QObject *context, std::function<void()> changed)
    {
        (void)context;
        (void)changed;
    }

    // What the composition root installed; a catalog with no devices when nothing was.
    static AudioDeviceCatalog &shared();
    // Not owned; nullptr restores the empty catalog.
    static void setShared(AudioDeviceCatalog *catalog);
};
