/*
 * Lists Qt's audio inputs and reports the default output's id; it notices a new default output by
 * comparing ids each time Qt's output list changes.
 */
#include "Platform/Linux/QtAudioDeviceCatalog.h"

#include <QAudioDevice>
#include <QMediaDevices>

#include <memory>

QList<AudioInputDevice> QtAudioDeviceCatalog::audioInputs() const
{
    QList<AudioInputDevice> devices;
    for (const QAudioDevice &device : QMediaDevices::audioInputs())
        devices.append(AudioInputDevice{QString::fromUtf8(device.id()), device.description()});
    return devices;
}

QString QtAudioDeviceCatalog::defaultAudioOutputId() const
{
    return QString::fromUtf8(QMediaDevices::defaultAudioOutput().id());
}

void QtAudioDeviceCatalog::watchDefaultAudioOutput(QObject *context, std::function<void()> changed)
{
    // The watcher lives as long as the context: it goes with it.
    auto *devices = new QMediaDevices(context);
    // The last seen id is shared by every copy of the slot; a list change that leaves the default
    // in place never calls back.
    auto last = std::make_shared<QString>(defaultAudioOutputId());
    QObject::connect(devices, &QMediaDevices::audioOutputsChanged, context, [this, last, changed = std::move(changed)] {
        QString now = defaultAudioOutputId();
        if (now == *last)
            return;
        *last = std::move(now);
        changed();
    });
}
