#pragma once

// Whether the desktop starts the application when the user logs in.
class LaunchAtLogin {
public:
    virtual ~LaunchAtLogin() = default;
    virtual bool isEnabled() const = 0;
    // Registers or unregisters; false when the desktop's record could not be changed.
    virtual bool setEnabled(bool enabled) = 0;

    // What the composition root installed; one that is never enabled and cannot be when nothing was.
    static LaunchAtLogin &shared();
    // Not owned; nullptr restores the default.
    static void setShared(LaunchAtLogin *launch);
};
