#pragma once
#include <QObject>

#include <cstdint>

// Reports the state of the modifier keys as one flags word (ModifierFlags layout) whenever it
// changes. The hotkey monitor and the chord capture run on these words alone, so they do not care
// whether the keys were seen system-wide or only inside this application.
class ModifierSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ModifierSource() override = default;

    // Starts watching; false when this source cannot watch here (it then stays silent).
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // The word as last reported.
    virtual std::uint64_t currentFlags() const = 0;

    // Called every few seconds by the owner: repairs state the source may have missed. Returns
    // true when the source had stopped listening and had to be switched on again.
    virtual bool recheck() { return false; }
    // False when the keyboard has no key that this source reports as Fn.
    virtual bool canReportFn() const { return true; }

Q_SIGNALS:
    void flagsChanged(std::uint64_t rawFlags);
};
