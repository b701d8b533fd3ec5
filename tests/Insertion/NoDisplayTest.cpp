#include "Platform/Linux/X11ApplicationWorkspace.h"
#include "Platform/Linux/XTestPasteKeyPoster.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

// Without an X display the key poster reports failure (so the caller keeps the text on the
// clipboard) and the workspace knows of no application, instead of ending the process.
TEST(NoDisplay, ThePasteKeysFailAndNoApplicationIsKnown)
{
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    XTestPasteKeyPoster keys;
    X11ApplicationWorkspace workspace;
    const bool posted = keys.postPaste();
    const bool connected = workspace.isConnected();
    const auto frontmost = workspace.frontmostApplication();
    if (!display.isNull())
        qputenv("DISPLAY", display);

    EXPECT_FALSE(posted);
    EXPECT_FALSE(connected);
    EXPECT_FALSE(frontmost);
    // A running process is still found by its id, with its process name.
    const auto own = workspace.runningApplicationName(qint32(QCoreApplication::applicationPid()));
    ASSERT_TRUE(own);
    EXPECT_FALSE(own->isEmpty());
    EXPECT_FALSE(workspace.runningApplicationName(0));
}

} // namespace
