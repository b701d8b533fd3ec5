// Drives the X11 modifier source with keys injected through XTest on the test display.
#include "Platform/ModifierFlags.h"
#include "Platform/Linux/X11ModifierSource.h"
#include "Core/HotkeyManager.h"
#include "support/RunSync.h"
#include "support/VirtualTimerSource.h"
#include "support/X11InputLock.h"

#include <gtest/gtest.h>

#include <QTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <thread>

using namespace std::chrono_literals;
using testing_support::waitUntil;

namespace {

// A second client that types on the shared virtual keyboard.
class XTestKeyboard {
public:
    // The display is null when none can be opened; usable() and the destructor both check for
    // that.
    XTestKeyboard() : m_display(XOpenDisplay(nullptr)) {}
    ~XTestKeyboard()
    {
        // The destructor releases every key still held and unmaps the borrowed keycode, so a
        // failed test leaves no stuck key or changed keymap on the shared display.
        if (!m_display)
            return;
        for (KeyCode code : m_down)
            XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        if (m_remapped)
            setKeysym(m_remapped, NoSymbol);
        XSync(m_display, False);
        XCloseDisplay(m_display);
    }
    bool usable() const
    {
        int e, r, maj, min;
        return m_display && XTestQueryExtension(m_display, &e, &r, &maj, &min);
    }

    // Gives the keysym a key if the keymap has none (a spare keycode), so it can be typed.
    bool ensureMapped(const char *name)
    {
        // When the keysym already has a keycode, nothing is remapped and m_remapped stays 0, so
        // the destructor leaves the keymap alone.
        const KeySym sym = XStringToKeysym(name);
        if (XKeysymToKeycode(m_display, sym))
            return true;
        int minCode = 0, maxCode = 0, per = 0;
        XDisplayKeycodes(m_display, &minCode, &maxCode);
        // The mapping comes back as one flat array of per keysyms per keycode; the row for a
        // keycode starts at (code - minCode) * per.
        KeySym *syms = XGetKeyboardMapping(m_display, KeyCode(minCode), maxCode - minCode + 1, &per);
        // The scan runs from the highest keycode down and stops at the first one whose keysyms are
        // all NoSymbol.
        for (int code = maxCode; code >= minCode && !m_remapped; --code) {
            bool empty = true;
            for (int i = 0; i < per; ++i)
                empty = empty && syms[(code - minCode) * per + i] == NoSymbol;
            if (empty)
                m_remapped = KeyCode(code);
        }
        XFree(syms);
        if (!m_remapped)
            return false;
        // Only the first keysym slot of the spare keycode is filled.
        setKeysym(m_remapped, sym);
        XSync(m_display, False);
        // After the sync the server is asked again, so true means the keysym really resolves to a
        // key.
        return XKeysymToKeycode(m_display, sym) != 0;
    }

    void key(const char *name, bool press)
    {
        const KeyCode code = XKeysymToKeycode(m_display, XStringToKeysym(name));
        // An ASSERT here returns only from key(), so no event is sent for an unmapped name; the
        // test continues, with the failure already recorded.
        ASSERT_NE(code, 0) << name;
        XTestFakeKeyEvent(m_display, code, press, CurrentTime);
        XSync(m_display, False);
        // m_down records each press so the destructor can release it; a release removes every copy
        // of that code.
        if (press)
            m_down.push_back(code);
        else
            std::erase(m_down, code);
    }
    void press(const char *name) { key(name, true); }
    void release(const char *name) { key(name, false); }

private:
    void setKeysym(KeyCode code, KeySym sym)
    {
        KeySym one = sym;
        XChangeKeyboardMapping(m_display, code, 1, &one, 1);
    }

    Display *m_display;
    std::vector<KeyCode> m_down;
    KeyCode m_remapped = 0;
};

// Loses key releases on demand, as if they had never reached the connection.
class LossyX11Source final : public X11ModifierSource {
public:
    using X11ModifierSource::X11ModifierSource;
    bool dropReleases = false;
    int dropped = 0;

protected:
    // A dropped release never reaches the base handler, so the base source keeps the key as down;
    // presses always pass through.
    void handleRawKey(int keycode, bool pressed) override
    {
        if (!pressed && dropReleases) {
            ++dropped;
            return;
        }
        X11ModifierSource::handleRawKey(keycode, pressed);
    }
};

HotkeySpec rightControl()
{
    // Only the control side is set to right; every other field keeps the HotkeySpec default.
    HotkeySpec s;
    s.control = HotkeySide::right;
    return s;
}

class X11Keys : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "no X11 display";
        lock = std::make_unique<X11InputLock>();
        keyboard = std::make_unique<XTestKeyboard>();
        if (!keyboard->usable())
            GTEST_SKIP() << "no XTEST on this display";
        // XF86WakeUp is the key map entry the sources below treat as fn, so it has to have a
        // keycode before any test types it.
        ASSERT_TRUE(keyboard->ensureMapped("XF86WakeUp"));
    }
    void TearDown() override
    {
        // The manager, which owns the source, goes first; then the keyboard, whose destructor
        // releases stuck keys and restores the keymap; the lock is released last.
        manager.reset();
        keyboard.reset();
        lock.reset();
    }

    // A monitor on the real X11 source with real timers.
    void startManager(HotkeySpec record, HotkeySpec mode, std::unique_ptr<X11ModifierSource> source = {},
                      std::shared_ptr<TimerSource> timers = TimerSource::qt())
    {
        if (!source)
            source = std::make_unique<X11ModifierSource>(ModifierKeyMap({QStringLiteral("XF86WakeUp")}));
        // A raw pointer is kept before ownership moves into the manager; it stays valid until
        // manager.reset() in TearDown.
        this->source = source.get();
        // Each chord callback appends its name, so tests check both which chords fired and how
        // many times.
        manager = std::make_unique<HotkeyManager>(
            record, mode, [this] { fired.push_back("record"); }, [this] { fired.push_back("mode"); },
            HotkeyManager::Environment{std::move(source), nullptr, std::move(timers)});
        ASSERT_TRUE(this->source->isRunning());
    }

    std::unique_ptr<X11InputLock> lock;
    std::unique_ptr<XTestKeyboard> keyboard;
    std::unique_ptr<HotkeyManager> manager;
    X11ModifierSource *source = nullptr;
    std::vector<std::string> fired;
};

TEST_F(X11Keys, SourceReportsLeftAndRightModifiersAndFn)
{
    X11ModifierSource src(ModifierKeyMap({QStringLiteral("XF86WakeUp")}));
    ASSERT_TRUE(src.start());
    EXPECT_TRUE(src.canReportFn());
    std::vector<std::uint64_t> words;
    // words records every flagsChanged emission, so duplicate or extra reports are caught, not
    // just the final state.
    QObject::connect(&src, &ModifierSource::flagsChanged, [&](std::uint64_t f) { words.push_back(f); });

    const struct {
        const char *keysym;
        std::uint64_t bits;
    } keys[] = {
        {"Control_L", ModifierFlags::leftControl | ModifierFlags::control},
        {"Control_R", ModifierFlags::rightControl | ModifierFlags::control},
        {"Shift_L", ModifierFlags::leftShift | ModifierFlags::shift},
        {"Shift_R", ModifierFlags::rightShift | ModifierFlags::shift},
        {"Super_L", ModifierFlags::leftCommand | ModifierFlags::command},
        {"Alt_L", ModifierFlags::leftOption | ModifierFlags::option},
        {"XF86WakeUp", ModifierFlags::fn},
    };
    // One press and one release of each key must give exactly two emissions: the key's bits, then
    // 0.
    for (const auto &k : keys) {
        words.clear();
        keyboard->press(k.keysym);
        ASSERT_TRUE(waitUntil([&] { return src.currentFlags() == k.bits; }, 2s)) << k.keysym;
        keyboard->release(k.keysym);
        ASSERT_TRUE(waitUntil([&] { return src.currentFlags() == 0; }, 2s)) << k.keysym;
        EXPECT_EQ(words, (std::vector<std::uint64_t>{k.bits, 0})) << k.keysym;
    }

    // A character key changes nothing and is never reported.
    words.clear();
    // The "a" press and release happen before Shift_R, so if "a" had emitted anything,
    // words.front() would not be Shift's bits.
    keyboard->press("a");
    keyboard->release("a");
    keyboard->press("Shift_R");
    ASSERT_TRUE(waitUntil([&] { return !words.empty(); }, 2s));
    keyboard->release("Shift_R");
    ASSERT_TRUE(waitUntil([&] { return words.size() == 2; }, 2s));
    EXPECT_EQ(words.front(), ModifierFlags::rightShift | ModifierFlags::shift);
}

TEST_F(X11Keys, RightControlHeldFiresTheRecordChordOnce)
{
    startManager(rightControl(), HotkeySpec::defaultMode());
    keyboard->press("Control_R");
    // Holding for 80 ms and then waiting 150 ms leaves the real timers time to fire the chord, and
    // time for any second firing to show.
    QTest::qWait(80);
    keyboard->release("Control_R");
    QTest::qWait(150);
    EXPECT_EQ(fired, std::vector<std::string>{"record"});
}

TEST_F(X11Keys, LeftControlAloneFiresNothing)
{
    startManager(rightControl(), HotkeySpec::defaultMode());
    keyboard->press("Control_L");
    QTest::qWait(80);
    keyboard->release("Control_L");
    QTest::qWait(150);
    EXPECT_TRUE(fired.empty());
}

TEST_F(X11Keys, FnStandInWithControlWithinTheDebounceCyclesTheModeOnly)
{
    startManager(HotkeySpec::defaultRecord(), HotkeySpec::defaultMode());
    // Both presses reach the source before the event loop runs again: well within 30 ms.
    keyboard->press("XF86WakeUp");
    std::this_thread::sleep_for(5ms);
    keyboard->press("Control_L");
    QTest::qWait(120);
    keyboard->release("Control_L");
    keyboard->release("XF86WakeUp");
    QTest::qWait(100);
    EXPECT_EQ(fired, std::vector<std::string>{"mode"});
}

TEST_F(X11Keys, ALostReleaseIsRepairedByTheRecheck)
{
    // Virtual timers only advance when the test calls advance(), so the chord firing and the
    // periodic re-check happen at points the test chooses.
    auto timers = std::make_shared<VirtualTimerSource>();
    auto lossy = std::make_unique<LossyX11Source>(ModifierKeyMap());
    LossyX11Source *src = lossy.get();
    startManager(rightControl(), HotkeySpec::defaultMode(), std::move(lossy), timers);

    keyboard->press("Control_R");
    ASSERT_TRUE(waitUntil([&] { return src->currentFlags() != 0; }, 2s));
    // The record chord fires only once virtual time has moved on by 30 ms after the press.
    timers->advance(30ms);
    ASSERT_EQ(fired, std::vector<std::string>{"record"});

    // Releases are dropped only around this one release, so later presses and releases are handled
    // normally.
    src->dropReleases = true;
    keyboard->release("Control_R");
    ASSERT_TRUE(waitUntil([&] { return src->dropped == 1; }, 2s));
    src->dropReleases = false;
    EXPECT_NE(src->currentFlags(), 0u) << "the source still believes the key is down";

    timers->advance(2s); // the periodic re-check asks the server which keys are down
    // Both the source and the manager's previous flags are cleared, so the manager does not treat
    // the next press as a key that is still held.
    EXPECT_EQ(src->currentFlags(), 0u);
    EXPECT_EQ(manager->prevFlags(), 0u);

    keyboard->press("Control_R");
    ASSERT_TRUE(waitUntil([&] { return src->currentFlags() != 0; }, 2s));
    timers->advance(30ms);
    // A second record firing shows the manager saw the repaired release and treated the new press
    // as fresh.
    EXPECT_EQ(fired, (std::vector<std::string>{"record", "record"}));
}

TEST_F(X11Keys, KeyboardWithoutTheFnKeysymCannotReportFn)
{
    // Only XF86WakeUp is given a keycode by the fixture; a map naming another keysym, or an empty
    // map, leaves the source unable to report fn.
    X11ModifierSource src(ModifierKeyMap({QStringLiteral("XF86LaunchF")}));
    ASSERT_TRUE(src.start());
    EXPECT_FALSE(src.canReportFn());
    X11ModifierSource none(ModifierKeyMap(QStringList{}));
    ASSERT_TRUE(none.start());
    EXPECT_FALSE(none.canReportFn());
}

} // namespace
