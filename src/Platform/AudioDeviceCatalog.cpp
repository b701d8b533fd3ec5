/*
 * Keeps one process-wide catalog pointer behind shared(); until setShared installs one, or after
 * it is given nullptr, callers get a static catalog with no inputs.
 */
#include "Platform/AudioDeviceCatalog.h"

namespace {
class EmptyCatalog final : public AudioDeviceCatalog {
public:
    QList<AudioInputDevice> audioInputs() const override { return {}; }
};

AudioDeviceCatalog *&current()
{
    static AudioDeviceCatalog *catalog = nullptr;
    return catalog;
}
} // namespace

AudioDeviceCatalog &AudioDeviceCatalog::shared()
{
    static EmptyCatalog empty;
    return current() ? *current() : empty;
}

void AudioDeviceCatalog::setShared(AudioDeviceCatalog *catalog)
{
    current() = catalog;
}
