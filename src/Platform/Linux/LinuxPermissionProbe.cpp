/*
 * Answers the permission probe by asking Qt for audio inputs and by querying the X server named by
 * DISPLAY for XInput2 2.1 and XTEST.
 */
#include "Platform/Linux/LinuxPermissionProbe.h"

#include <QAudioDevice>
#include <QMediaDevices>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

bool LinuxPermissionProbe::hasCaptureDevice()
{
    return !QMediaDevices::audioInputs().isEmpty();
}

bool LinuxPermissionProbe::x11InputAvailable()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    int opcode = 0, event = 0, error = 0;
    // These ask for 2.1; XIQueryVersion writes back the server's version, which must be 2.1 or
    // newer for raw keys to count.
    int major = 2, minor = 1;
    const bool rawKeys = XQueryExtension(display, "XInputExtension", &opcode, &event, &error)
        && XIQueryVersion(display, &major, &minor) == Success && (major > 2 || (major == 2 && minor >= 1));
    int testEvent = 0, testError = 0, testMajor = 0, testMinor = 0;
    const bool xtest = XTestQueryExtension(display, &testEvent, &testError, &testMajor, &testMinor);
    XCloseDisplay(display);
    return rawKeys && xtest;
}
