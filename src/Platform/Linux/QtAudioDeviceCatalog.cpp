#include "Platform/Linux/QtAudioDeviceCatalog.h"

#include <QAudioDevice>
#include <QMediaDevices>

QList<AudioInputDevice> QtAudioDeviceCatalog::audioInputs() const
{
    QList<AudioInputDevice> devices;
    for (const QAudioDevice &device : QMediaDevices::audioInputs())
        devices.append(AudioInputDevice{QString::fromUtf8(device.id()), device.description()});
    return devices;
}
