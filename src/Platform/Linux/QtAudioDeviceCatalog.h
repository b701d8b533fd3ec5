#pragma once
#include "Platform/AudioDeviceCatalog.h"

// The capture devices of Qt Multimedia: the device's id as text, its description as the name.
class QtAudioDeviceCatalog final : public AudioDeviceCatalog {
public:
    QList<AudioInputDevice> audioInputs() const override;
    QString defaultAudioOutputId() const override;
    // Follows Qt's list of outputs, which also changes when another output becomes the default.
    void watchDefaultAudioOutput(QObject *context, std::function<void()> changed) override;
};
