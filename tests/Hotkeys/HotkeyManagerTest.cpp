/*
 * Drives HotkeyManager with scripted modifier-flag reports on a virtual clock and checks which
 * callbacks fire, and when. Fixture builds the manager with a fake system source, a fake in-app
 * source and a shared VirtualTimerSource. Both callbacks append "record@ms" or "mode@ms" to fired,
 * so each expectation pins both the order and the virtual time of every fire. run replays a script
 * in order, moving the clock to each step's time before acting and then to a final time, so
 * pending debounce timers get their chance to expire.
 */
#include "Core/HotkeyManager.h"

#include "Utilities/DebugLog.h"
#include "support/FakeModifierSource.h"
#include "support/VirtualTimerSource.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace std::chrono_literals;

namespace {

constexpr std::uint64_t fnBit = 0x800000;
// leftCtrl and rightCtrl share the 0x40000 part and differ only in their other bit.
constexpr std::uint64_t leftCtrl = 0x1 | 0x40000;
constexpr std::uint64_t rightCtrl = 0x2000 | 0x40000;
constexpr std::uint64_t rightCmd = 0x10 | 0x100000;

// rightCommand and anyCommand give two chords that both match a right-command word, used to check
// which role wins when both match.
HotkeySpec rightCommand()
{
    HotkeySpec s;
    s.command = HotkeySide::right;
    return s;
}
HotkeySpec anyCommand()
{
    HotkeySpec s;
    s.command = HotkeySide::any;
    return s;
}

// Returns the whole debug log, or an empty string if it can't be opened, so the contains checks
// below then simply fail.
QString readLog()
{
    QFile f(debugLogPath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// One step of a script: at a time, the source reports a word (or the test calls an operation).
struct Step {
    // An absolute virtual time, not a delay: run advances by at minus now, so steps must be listed
    // in non-decreasing order. Equal times give zero-length advances, as in the duplicate-report
    // case.
    std::chrono::milliseconds at;
    std::uint64_t flags = 0;
    // Only report uses flags; every other kind ignores them and calls a manager operation instead.
    enum Kind { report, updateMode, updateRecord, pause, resume } kind = report;
};

struct Fixture {
    // systemStarts is handed to the fake system source; false makes it fail to start, which
    // exercises the in-app fallback. timers already exists here because default member
    // initializers run before the body.
    explicit Fixture(HotkeySpec record = HotkeySpec::defaultRecord(), HotkeySpec mode = HotkeySpec::defaultMode(),
                     bool systemStarts = true)
    {
        auto system = std::make_unique<FakeModifierSource>(systemStarts);
        auto local = std::make_unique<FakeModifierSource>();
        // The raw pointers are taken before std::move empties the unique_ptrs; they stay usable
        // only while manager owns the sources.
        this->system = system.get();
        this->local = local.get();
        manager = std::make_unique<HotkeyManager>(
            record, mode, [this] { fired.push_back("record@" + std::to_string(ms())); },
            [this] { fired.push_back("mode@" + std::to_string(ms())); },
            HotkeyManager::Environment{std::move(system), std::move(local), timers});
    }
    // Both callbacks read the time here, so a press at 0 ms that fires after the 30 ms debounce
    // records "record@30".
    long ms() const { return std::chrono::duration_cast<std::chrono::milliseconds>(timers->now()).count(); }

    void run(const std::vector<Step> &steps, std::chrono::milliseconds until)
    {
        for (const Step &s : steps) {
            timers->advance(s.at - timers->now());
            switch (s.kind) {
            case Step::report:
                system->report(s.flags);
                break;
            case Step::updateMode:
                // Re-applies the current spec unchanged; the cases show that even a same-value
                // update cancels a waiting fire.
                manager->updateModeSpec(manager->modeSpec());
                break;
            case Step::updateRecord:
                manager->updateRecordSpec(manager->recordSpec());
                break;
            case Step::pause:
                manager->pause();
                break;
            case Step::resume:
                // Clearing the previous flags to 0 makes keys still held look like a new press. In
                // "resume counts held keys as new", the report at 150 ms fires at 180.
                manager->setPaused(false);
                manager->setPrevFlags(0);
                break;
            }
        }
        // The last advance lets any debounce still waiting run out before fired is compared.
        timers->advance(until - timers->now());
    }

    // Shared with the manager through Environment, so advancing it here drives the manager's
    // timers.
    std::shared_ptr<VirtualTimerSource> timers = std::make_shared<VirtualTimerSource>();
    FakeModifierSource *system = nullptr;
    FakeModifierSource *local = nullptr;
    std::unique_ptr<HotkeyManager> manager;
    std::vector<std::string> fired;
};

// Each case gets a fresh Fixture run to 1000 ms. The debounce restarts on every change: in "two
// keys within 30 ms", Fn at 0 would fire at 30, but Fn plus right control at 20 replaces it and
// mode fires at 20 + 30 = 50.
TEST(HotkeyManager, PressEdgesFireAfterTheDebounceWithTheModeChordFirst)
{
    using S = Step;
    const struct {
        const char *what;
        std::vector<Step> steps;
        std::vector<std::string> fired;
        // Most cases use the default chords; the last few override one or both.
        HotkeySpec record = HotkeySpec::defaultRecord();
        HotkeySpec mode = HotkeySpec::defaultMode();
    } cases[] = {
        {"chord held fires once", {{0ms, fnBit}, {500ms, 0}}, {"record@30"}},
        {"held chord reported again still fires once", {{0ms, fnBit}, {10ms, fnBit}, {40ms, fnBit}}, {"record@30"}},
        {"tap under 30 ms fires nothing", {{0ms, fnBit}, {29ms, 0}}, {}},
        {"two chords 50 ms apart fire both", {{0ms, fnBit}, {50ms, fnBit | leftCtrl}}, {"record@30", "mode@80"}},
        {"two keys within 30 ms fire only the mode chord", {{0ms, fnBit}, {20ms, fnBit | rightCtrl}}, {"mode@50"}},
        {"duplicate report fires once", {{0ms, fnBit}, {0ms, fnBit}, {1ms, fnBit}}, {"record@30"}},
        {"mode update 10 ms after a press cancels", {{0ms, fnBit}, {10ms, 0, S::updateMode}}, {}},
        {"record update 10 ms after a press cancels", {{0ms, fnBit}, {10ms, 0, S::updateRecord}}, {}},
        {"a release fires nothing", {{0ms, fnBit | leftCtrl}, {100ms, fnBit}, {200ms, 0}}, {"mode@30"}},
        {"a release within 30 ms cancels the press", {{0ms, fnBit | leftCtrl}, {20ms, fnBit}}, {}},
        {"an extra key breaks the chord", {{0ms, fnBit | 0x2 | 0x20000}}, {}},
        {"unrelated bits are masked away", {{0ms, fnBit}, {50ms, fnBit | 0x10000 | 0x100}}, {"record@30"}},
        {"same chord in both roles fires mode", {{0ms, fnBit}}, {"mode@30"}, HotkeySpec::defaultRecord(),
         HotkeySpec::defaultRecord()},
        {"right cmd record vs any cmd mode fires mode", {{0ms, rightCmd}}, {"mode@30"}, rightCommand(), anyCommand()},
        {"empty chords never fire", {{0ms, 0x40000}, {50ms, 0}, {100ms, fnBit}}, {}, HotkeySpec(), HotkeySpec()},
        {"paused ignores everything", {{0ms, 0, S::pause}, {10ms, fnBit}, {100ms, 0}}, {}},
        {"pause cancels a waiting fire", {{0ms, fnBit}, {10ms, 0, S::pause}}, {}},
        {"resume counts held keys as new", {{0ms, 0, S::pause}, {10ms, fnBit}, {100ms, 0, S::resume}, {150ms, fnBit}},
         {"record@180"}},
    };
    for (const auto &c : cases) {
        Fixture f(c.record, c.mode);
        f.run(c.steps, 1000ms);
        EXPECT_EQ(f.fired, c.fired) << c.what;
    }
}

TEST(HotkeyManager, StopsEverythingAndForgetsTheFlags)
{
    Fixture f;
    EXPECT_EQ(f.system->startCount, 1);
    // The in-app source is not started while the system source starts.
    EXPECT_EQ(f.local->startCount, 0) << "the in-app source is only the fallback";
    f.system->report(fnBit);
    EXPECT_TRUE(f.manager->hasPendingFire());
    // stop must drop the waiting fire, the last flags and every timer; advancing 5 s afterwards
    // shows nothing fires late.
    f.manager->stop();
    EXPECT_FALSE(f.manager->hasPendingFire());
    EXPECT_EQ(f.manager->prevFlags(), 0u);
    EXPECT_EQ(f.timers->pendingCount(), 0u) << "debounce and re-check timers are gone";
    f.timers->advance(5s);
    EXPECT_TRUE(f.fired.empty());
}

TEST(HotkeyManager, FallsBackToTheInAppSourceWhenTheSystemSourceFails)
{
    setDebugLogPathForTesting(debugLogPath()); // same file, just making the dependency plain
    // The false here makes the system source fail, so the in-app source is started instead.
    Fixture f(HotkeySpec::defaultRecord(), HotkeySpec::defaultMode(), false);
    EXPECT_EQ(f.local->startCount, 1);
    EXPECT_TRUE(readLog().contains(QStringLiteral("CGEventTap creation failed — will use NSEvent fallback only")));
    f.local->report(fnBit);
    f.timers->advance(30ms);
    EXPECT_EQ(f.fired, std::vector<std::string>{"record@30"});
    EXPECT_EQ(f.timers->pendingCount(), 0u) << "no re-check without a system source";
}

TEST(HotkeyManager, RechecksTheSystemSourceEveryTwoSeconds)
{
    Fixture f;
    // Advancing 1999 ms and then 1 ms pins the re-check period at exactly 2000 ms. With
    // recheckAnswer set, the next re-check succeeds and logs the re-enable line.
    f.timers->advance(1999ms);
    EXPECT_EQ(f.system->recheckCount, 0);
    f.timers->advance(1ms);
    EXPECT_EQ(f.system->recheckCount, 1);
    f.system->recheckAnswer = true;
    f.timers->advance(2s);
    EXPECT_EQ(f.system->recheckCount, 2);
    EXPECT_TRUE(readLog().contains(QStringLiteral("CGEventTap re-enabled")));
}

TEST(HotkeyManager, LogsItsChordsAndUpdates)
{
    HotkeySpec record;
    record.option = HotkeySide::left;
    record.shift = HotkeySide::right;
    // An empty mode chord is logged as a dash, and the updates below log their new names the same
    // way.
    Fixture f(record, HotkeySpec());
    f.manager->updateRecordSpec(HotkeySpec());
    f.manager->updateModeSpec(HotkeySpec::defaultMode());
    const QString log = readLog();
    EXPECT_TRUE(log.contains(QStringLiteral("HotkeyManager: record=左⌥ 右⇧, mode=—\n"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Record spec updated: —\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("Mode spec updated: Fn ⌃\n")));
}

TEST(HotkeyManager, WarnsOnceWhenAChordNeedsAnFnKeyTheKeyboardLacks)
{
    const QString warning = QStringLiteral("no key of this keyboard sends a keysym of the \"fnKeysyms\" setting");
    {
        auto system = std::make_unique<FakeModifierSource>();
        system->fnAvailable = false;
        HotkeySpec noFn;
        noFn.command = HotkeySide::right;
        // The starting chords need no Fn key, so no warning is logged at construction. Both later
        // updates use chords that need Fn, yet the count taken after the block destroys the
        // manager must be exactly one.
        HotkeyManager manager(noFn, noFn, {}, {}, {std::move(system), nullptr, std::make_shared<VirtualTimerSource>()});
        EXPECT_FALSE(readLog().contains(warning));
        manager.updateModeSpec(HotkeySpec::defaultMode());
        manager.updateRecordSpec(HotkeySpec::defaultRecord());
    }
    EXPECT_EQ(readLog().count(warning), 1);
}

} // namespace
