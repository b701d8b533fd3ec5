#pragma once

// Sends the paste shortcut to whichever window has the keyboard focus.
class PasteKeyPoster {
public:
    virtual ~PasteKeyPoster() = default;

    // False when the key events could not be sent at all (no display, no key-injection
    // extension, no key for the shortcut); whether the focused window acts on them is not known.
    virtual bool postPaste() = 0;
};
