#pragma once
#include <QList>
#include <QString>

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

    // What the composition root installed; a catalog with no devices when nothing was.
    static AudioDeviceCatalog &shared();
    // Not owned; nullptr restores the empty catalog.
    static void setShared(AudioDeviceCatalog *catalog);
};
