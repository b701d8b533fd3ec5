/*
 * Tests how PermissionChecker reads accessibility and microphone state from an injected probe and
 * raises a change signal only when a value flips. It also covers polling accessibility on a
 * virtual timer and opening a help address after a delay. Fixture shares one fake probe and one
 * VirtualTimerSource, so each test sets the probe's flags and then advances virtual time to run
 * the checker's timers in a fixed order. The last tests remove DISPLAY and use the real probe and
 * the real X11 modifier source. A capture-device check runs only in the scripted test environment.
 */
#include "Utilities/PermissionChecker.h"

#include "Platform/Linux/LinuxPermissionProbe.h"
#include "Platform/UserDefaults.h"
#include "Platform/Linux/X11ModifierSource.h"
#include "Core/HotkeyManager.h"
#include "support/RecordingUrlOpener.h"
#include "support/RunSync.h"
#include "support/VirtualTimerSource.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace std::chrono_literals;

namespace {

// Probe whose answers the test sets directly; accessibilityChecks counts how often the checker
// asked.
class FakeProbe final : public PermissionProbe {
public:
    bool isAccessibilityTrusted() override
    {
        ++accessibilityChecks;
        return trusted;
    }
    bool hasCaptureDevice() override { return microphone; }
    bool trusted = false;
    bool microphone = false;
    int accessibilityChecks = 0;
};

// The fixture keeps the probe and the timers, so a test can still flip the probe's flags and
// advance time after handing them to a checker.
struct Fixture {
    std::shared_ptr<FakeProbe> probe = std::make_shared<FakeProbe>();
    std::shared_ptr<VirtualTimerSource> timers = std::make_shared<VirtualTimerSource>();
    // Each call builds a new checker on the same probe and timers, so several checkers in one test
    // share one virtual clock.
    std::unique_ptr<PermissionChecker> make(QUrl help = {})
    {
        return std::make_unique<PermissionChecker>(probe, timers, help);
    }
};

TEST(PermissionChecker, ReadsBothFlagsAtCreationAndNotifiesOnlyOnChange)
{
    Fixture f;
    f.probe->trusted = true;
    // Both flags are read at construction: trusted was set before make(), and it shows without any
    // check call.
    auto checker = f.make();
    EXPECT_TRUE(checker->hasAccessibilityPermission());
    EXPECT_FALSE(checker->hasMicrophonePermission());

    // The spy is attached after creation, so the read done at construction is not counted.
    QSignalSpy mic(checker.get(), &PermissionChecker::hasMicrophonePermissionChanged);
    checker->checkMicrophone();
    // The value is unchanged (still false), so no signal is raised.
    EXPECT_EQ(mic.count(), 0);
    f.probe->microphone = true;
    checker->checkMicrophone();
    EXPECT_TRUE(checker->hasMicrophonePermission());
    EXPECT_EQ(mic.count(), 1);

    f.probe->microphone = false;
    // requestMicrophone reads the probe again: the device is gone, so it resolves false within the
    // one-second wait, and the flip from true back to false is the second signal.
    EXPECT_FALSE(testing_support::runSync(checker->requestMicrophone(), 1s));
    EXPECT_FALSE(checker->hasMicrophonePermission());
    EXPECT_EQ(mic.count(), 2);
}

TEST(PermissionChecker, PollStopsAtTheFirstGrantedTickAndCallsBackOnce)
{
    Fixture f;
    auto checker = f.make();
    int granted = 0;
    // Polls every 0.5 s; the probe is still untrusted at the ticks at 0.5 s and 1 s, so the
    // callback has not run and polling goes on.
    checker->startPollingAccessibility(0.5, [&] { ++granted; });
    f.timers->advance(1s);
    EXPECT_EQ(granted, 0);
    EXPECT_TRUE(checker->isPolling());

    QSignalSpy changed(checker.get(), &PermissionChecker::hasAccessibilityPermissionChanged);
    f.probe->trusted = true;
    // The tick at 1.5 s sees the grant: one callback, one change signal, and the poll ends, so the
    // next 5 s of virtual time call nothing.
    f.timers->advance(500ms);
    EXPECT_EQ(granted, 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(checker->isPolling());
    f.timers->advance(5s);
    EXPECT_EQ(granted, 1);
}

TEST(PermissionChecker, ANewPollReplacesTheOldOneAndStopPollingEndsIt)
{
    Fixture f;
    auto checker = f.make();
    int first = 0, second = 0;
    checker->startPollingAccessibility(0.5, [&] { ++first; });
    // The second start replaces the first poll: only one timer is pending, and only the second
    // callback runs when the grant is seen.
    checker->startPollingAccessibility(0.5, [&] { ++second; });
    EXPECT_EQ(f.timers->pendingCount(), 1u);
    f.probe->trusted = true;
    f.timers->advance(500ms);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    f.probe->trusted = false;
    // A second checker on the same fixture; stopPolling before any tick leaves nothing due, so
    // granting and advancing 5 s never calls back.
    auto other = f.make();
    other->startPollingAccessibility(0.5, [&] { ++first; });
    other->stopPolling();
    f.probe->trusted = true;
    f.timers->advance(5s);
    EXPECT_EQ(first, 0);
}

TEST(PermissionChecker, SettingsOpenTheHelpAddressLaterAndNeverAnAppleAddress)
{
    RecordingUrlOpener opener;
    Fixture f;
    f.probe->trusted = true;
    const QUrl help(QStringLiteral("https://help.example/x11-input"));
    auto checker = f.make(help);
    checker->openAccessibilitySettings();
    // The address opens 1.5 s after the call: nothing at 1499 ms, and exactly one open at 1500 ms.
    f.timers->advance(1499ms);
    EXPECT_TRUE(opener.opened.isEmpty());
    f.timers->advance(1ms);
    EXPECT_EQ(opener.opened, QList<QUrl>{help});

    // No address set, or one that is not https: nothing is opened.
    for (const QUrl &url : {QUrl(), QUrl(QStringLiteral("file:///usr/bin/xterm")),
                            QUrl(QStringLiteral("x-apple.systempreferences:com.apple.preference.security"))}) {
        // Each rejected address gets a full 2 s to open; the count staying at 1 shows that none of
        // them did.
        auto quiet = f.make(url);
        quiet->openAccessibilitySettings();
        f.timers->advance(2s);
    }
    EXPECT_EQ(opener.opened.size(), 1);
}

// The help page is always the documentation site's, one slash between them.
TEST(PermissionChecker, HelpPageLivesUnderTheDocumentationSite)
{
    const struct {
        const char *site;
        const char *page;
    } rows[] = {
        {"https://talwen.app", "https://talwen.app/docs/linux-accessibility"},
        {"https://talwen.app//", "https://talwen.app/docs/linux-accessibility"},
        {"https://docs.example/talwen/", "https://docs.example/talwen/docs/linux-accessibility"},
        {"", ""},
    };
    // One or two trailing slashes on the site collapse to a single separator, a path on the site
    // is kept before the page path, and an empty site gives an empty page.
    for (const auto &row : rows)
        EXPECT_EQ(PermissionChecker::helpPageAddress(QUrl(QString::fromLatin1(row.site))), QUrl(QString::fromLatin1(row.page)))
            << row.site;
}

// Restores DISPLAY when the test ends.
struct WithoutDisplay {
    // A null saved value means DISPLAY was not set, so the destructor leaves it unset.
    WithoutDisplay() : saved(qgetenv("DISPLAY")) { qunsetenv("DISPLAY"); }
    ~WithoutDisplay()
    {
        if (!saved.isNull())
            qputenv("DISPLAY", saved);
    }
    QByteArray saved;
};

TEST(PermissionChecker, WithoutAnX11DisplayThereIsNoAccessibilityAndNoSystemMonitor)
{
    WithoutDisplay noDisplay;
    // With no display the real probe reports no X11 input, and a checker built with no arguments
    // reports no accessibility.
    EXPECT_FALSE(LinuxPermissionProbe::x11InputAvailable());
    PermissionChecker checker;
    EXPECT_FALSE(checker.hasAccessibilityPermission());

    // Without a display the modifier source neither starts nor runs, and a recheck fails as well.
    X11ModifierSource source{ModifierKeyMap()};
    EXPECT_FALSE(source.start());
    EXPECT_FALSE(source.isRunning());
    EXPECT_FALSE(source.recheck());

    // Even if someone creates the monitor anyway, it falls back to the in-app keys and runs on.
    int fired = 0;
    // Building the manager and stopping it must not fire either callback.
    HotkeyManager manager(HotkeySpec::defaultRecord(), HotkeySpec::defaultMode(), [&] { ++fired; }, [&] { ++fired; });
    manager.stop();
    EXPECT_EQ(fired, 0);
}

TEST(PermissionChecker, TheTestDesktopHasACaptureDevice)
{
    // Skipped unless TALWEN_TEST_ENV is non-empty, because the check needs the capture device of
    // the scripted desktop.
    if (qEnvironmentVariableIsEmpty("TALWEN_TEST_ENV"))
        GTEST_SKIP() << "runs in the scripts/test desktop only";
    EXPECT_TRUE(PermissionProbe::system()->hasCaptureDevice());
}

} // namespace
