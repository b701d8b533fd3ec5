#pragma once
#include "Platform/PasteKeyPoster.h"

typedef struct _XDisplay Display;

// Control+V through the XTest extension, on a connection of its own opened at the first paste.
// Modifiers the user still holds (the end of a hotkey chord, say) are released first, or the
// target would see Control+Shift+V or the like.
class XTestPasteKeyPoster final : public PasteKeyPoster {
public:
    XTestPasteKeyPoster() = default;
    ~XTestPasteKeyPoster() override;
    XTestPasteKeyPoster(const XTestPasteKeyPoster &) = delete;
    XTestPasteKeyPoster &operator=(const XTestPasteKeyPoster &) = delete;

    bool postPaste() override;

private:
    bool connect();
    void releaseHeldModifiers();

    Display *m_display = nullptr;
    bool m_hasXTest = false;
};
