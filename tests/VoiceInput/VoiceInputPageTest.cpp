// The voice input page over the running shell (settings in a scratch file, the backend on
// loopback, the hotkey monitor on fake key sources): its figures, usage entry, mode blocks, hotkey
// rows and the capture sheet, and the typing example on a virtual clock.
#include "UI/Main/Pages/VoiceInputPage.h"

#include "AppShell/ShellRig.h"
#include "Models/HotkeySpec.h"
#include "Platform/ModifierFlags.h"
#include "UI/Common/HotkeyCaptureSheet.h"
#include "UI/Main/Pages/VoiceInput/DirectStreamingDemo.h"
#include "Core/HotkeyManager.h"
#include "Utilities/L10n.h"

#include "support/DebugLogCapture.h"
#include "support/FakeModifierSource.h"
#include "support/VirtualTimerSource.h"

#include <gtest/gtest.h>

#include "support/AccessibilityCheck.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

using namespace shell_testing;
using namespace std::chrono_literals;

// Each test builds its own shell rig and page. The virtual clock is shared with the page through
// its seams, so a test can move the typing demo's time by hand. captureSources keeps a non-owning
// pointer to every fake key source the page requests, in request order, so a test drives the
// newest sheet's source through back().
class VoiceInputPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig.setUpAndSettle();
        // The monitor must exist before any test starts, because expectMonitorRunning and the
        // hotkey tests dereference it.
        ASSERT_NE(rig.controller().hotkeyManager(), nullptr);
        // Clears any quota so each test starts from the no-quota case: both figures read 0 and the
        // usage card stays hidden until a test sets a quota.
        rig.state().setUserQuota(std::nullopt);
    }

    // Builds a page whose typing demo runs on demoClock and whose capture sheets read keys from
    // fake sources. The factory hands ownership of each source to the page and keeps only the raw
    // pointer here, so that pointer is usable only while the page side still holds the source.
    std::unique_ptr<VoiceInputPage> makePage()
    {
        VoiceInputPage::Seams seams;
        seams.timers = demoClock;
        // Captures this; the fixture outlives every page, since each test holds its page as a
        // local.
        seams.captureSource = [this] {
            auto source = std::make_unique<FakeModifierSource>();
            captureSources.push_back(source.get());
            return source;
        };
        return std::make_unique<VoiceInputPage>(rig.state(), rig.controller(), seams);
    }

    // Reads the raw bytes on disk. An unreadable or missing file yields an empty array, so
    // comparing a copy taken before with one taken after catches any write the page makes, byte
    // for byte.
    QByteArray settingsFile() const
    {
        QFile file(rig.defaults.filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The stored chord, as a fresh reader of the settings file sees it.
    QJsonObject storedChord(const char *key) const
    {
        UserDefaults reread(rig.defaults.filePath());
        // A missing key falls back to an empty byte array, which parses to an empty object rather
        // than failing.
        return QJsonDocument::fromJson(reread.dataValue(QString::fromUtf8(key)).value_or(QByteArray())).object();
    }
    // Looks the button up by object name; the result is null when no child has that name.
    static QPushButton *sheetButton(HotkeyCaptureSheet *sheet, const char *name)
    {
        return sheet->findChild<QPushButton *>(QString::fromUtf8(name));
    }
    // The capture sheet must leave the global monitor untouched: pause depth zero and the manager
    // itself not paused. The ASSERT ends the helper before a null manager would be dereferenced.
    void expectMonitorRunning()
    {
        EXPECT_EQ(rig.controller().hotkeyPauseDepth(), 0);
        ASSERT_NE(rig.controller().hotkeyManager(), nullptr);
        EXPECT_FALSE(rig.controller().hotkeyManager()->paused());
    }
    // Delivers pending deferred deletions so a sheet released with deleteLater is actually
    // destroyed, which lets a QPointer to it turn null.
    static void settleDeletions() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    ShellRig rig;
    // Shared with the page's seams, so advancing it here moves the demo's timers.
    std::shared_ptr<VirtualTimerSource> demoClock = std::make_shared<VirtualTimerSource>();
    std::vector<FakeModifierSource *> captureSources;
};

TEST_F(VoiceInputPageTest, FiguresFollowTheQuotaAndNeverStopTheDrawing)
{
    auto page = makePage();
    EXPECT_EQ(page->usedMinutesLabel()->text(), QStringLiteral("0"));
    EXPECT_EQ(page->savedMinutesLabel()->text(), QStringLiteral("0"));

    struct Row {
        std::optional<double> total;
        const char *used;
        const char *saved;
    };
    const Row rows[] = {
        {90.5, "1", "7"},
        {-30, "0", "-2"},
        {std::nullopt, "0", "0"},
        {std::numeric_limits<double>::quiet_NaN(), "0", "0"},
        {std::numeric_limits<double>::infinity(), "153722867280912930", "153722867280912930"},
        {1e300, "153722867280912930", "153722867280912930"},
    };
    // Gives the page a size before grab renders it.
    page->resize(900, 700);
    for (const Row &row : rows) {
        UserQuota quota;
        quota.totalSeconds = row.total;
        rig.state().setUserQuota(quota);
        EXPECT_EQ(page->usedMinutesLabel()->text(), QString::fromUtf8(row.used));
        EXPECT_EQ(page->savedMinutesLabel()->text(), QString::fromUtf8(row.saved));
        EXPECT_FALSE(page->grab().isNull());
    }
}

// The card needs both a quota and the registered flag; a total alone keeps it hidden.
TEST_F(VoiceInputPageTest, UsageCardOnlyForARegisteredQuotaWithThePlanLine)
{
    auto page = makePage();
    EXPECT_TRUE(page->usageCard()->isHidden()); // no quota

    UserQuota quota;
    quota.totalSeconds = 120;
    rig.state().setUserQuota(quota);
    EXPECT_TRUE(page->usageCard()->isHidden()); // not registered

    quota.registered = true;
    rig.state().setUserQuota(quota);
    EXPECT_FALSE(page->usageCard()->isHidden());

    struct Row {
        UserPlan plan;
        const char *key;
    };
    // The plus plan reads from the plan.basic key. The second check makes sure the key resolves to
    // real text instead of echoing the key itself.
    for (const Row &row : {Row{UserPlan::plus, "plan.basic"}, Row{UserPlan::pro, "plan.pro"}, Row{UserPlan::free, "plan.free"}}) {
        rig.state().setUserPlan(row.plan);
        EXPECT_EQ(page->planLine()->text(), L(row.key)) << row.key;
        EXPECT_NE(page->planLine()->text(), QString::fromUtf8(row.key));
    }
}

// The quota is registered before the page is built, so the card is visible from construction. The
// window is shown and exposed so the click reaches a mapped widget. The click must only raise
// showingUsageDetails, exactly once, with no write to the settings file and no change of mode.
TEST_F(VoiceInputPageTest, TheUsageCardOnlyAsksForTheDetails)
{
    UserQuota quota;
    quota.registered = true;
    rig.state().setUserQuota(quota);
    auto page = makePage();
    page->resize(900, 1400);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    const QByteArray before = settingsFile();
    const TranscriptionMode mode = rig.state().currentMode();
    QSignalSpy details(&rig.state(), &AppState::showingUsageDetailsChanged);

    // A click on the plan line inside the card is a click on the card.
    QTest::mouseClick(page->planLine(), Qt::LeftButton);
    EXPECT_TRUE(rig.state().showingUsageDetails());
    EXPECT_EQ(details.count(), 1);
    EXPECT_EQ(settingsFile(), before);
    EXPECT_EQ(rig.state().currentMode(), mode);
}

TEST_F(VoiceInputPageTest, ModeBlocksShowTheirBadgesAndTakeNoClicks)
{
    auto page = makePage();
    page->resize(900, 1400);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));

    // The fixed names and the letters of translate.
    const auto texts = [&](TranscriptionMode mode) {
        QStringList all;
        for (const QLabel *label : page->modeBlock(mode)->findChildren<QLabel *>())
            all << label->text();
        return all;
    };
    EXPECT_TRUE(texts(TranscriptionMode::polish).contains(QStringLiteral("Polish")));
    EXPECT_TRUE(texts(TranscriptionMode::direct).contains(QStringLiteral("Direct")));
    EXPECT_TRUE(texts(TranscriptionMode::translate).contains(QStringLiteral("Translate")));

    using M = TranscriptionMode;
    struct Row {
        M current;
        M activeOn; // polish: none
    };
    for (const Row &row : {Row{M::polish, M::polish}, Row{M::direct, M::direct}, Row{M::translate, M::translate}}) {
        rig.state().setCurrentMode(row.current);
        for (M block : TranscriptionModes::all) {
            SCOPED_TRACE(TranscriptionModes::rawValue(row.current).toStdString() + " / "
                         + TranscriptionModes::rawValue(block).toStdString());
            // The default badge sits on polish alone, whatever mode is current. The active badge
            // shows on the current mode's block, except when that mode is polish, so polish never
            // shows it.
            EXPECT_EQ(page->defaultBadge(block)->isHidden(), block != M::polish);
            const bool active = block == row.activeOn && block != M::polish;
            EXPECT_EQ(page->activeBadge(block)->isHidden(), !active);
        }
    }

    // With direct current, a click near the corner and one at the centre of each block must change
    // nothing: the mode, the details flag, the settings bytes and the absence of a capture sheet
    // all stay as they were.
    rig.state().setCurrentMode(M::direct);
    const QByteArray before = settingsFile();
    for (M block : TranscriptionModes::all) {
        QWidget *widget = page->modeBlock(block);
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    EXPECT_EQ(rig.state().currentMode(), M::direct);
    EXPECT_FALSE(rig.state().showingUsageDetails());
    EXPECT_EQ(settingsFile(), before);
    EXPECT_EQ(page->captureSheet(), nullptr);
}

// The rows cover both chords empty, both set, and only the record chord set. An empty record chord
// reads as unset and an empty cycle chord as the optional unset text. A set chord shows its
// display name, with the button reading change instead of set. Accessible names come from
// role-specific keys, so the two buttons differ even when their visible texts match.
TEST_F(VoiceInputPageTest, HotkeyRowsShowTheChordOrTheUnsetText)
{
    auto page = makePage();
    HotkeySpec fn;
    fn.fn = true;
    struct Row {
        HotkeySpec record;
        HotkeySpec cycle;
        QString recordLine, recordButton, cycleLine, cycleButton;
        // What a screen reader says: the two buttons show one word, their names tell them apart.
        const char *recordName, *cycleName;
    };
    const Row rows[] = {
        {HotkeySpec{}, HotkeySpec{}, L("voicetype.hotkey.unset"), L("voicetype.hotkey.set"),
         L("voicetype.hotkey.unset_optional"), L("voicetype.hotkey.set"), "voicetype.hotkey.set_record",
         "voicetype.hotkey.set_cycle"},
        {fn, HotkeySpec::defaultMode(), QStringLiteral("Fn"), L("voicetype.hotkey.change"), QStringLiteral("Fn ⌃"),
         L("voicetype.hotkey.change"), "voicetype.hotkey.change_record", "voicetype.hotkey.change_cycle"},
        {fn, HotkeySpec{}, QStringLiteral("Fn"), L("voicetype.hotkey.change"), L("voicetype.hotkey.unset_optional"),
         L("voicetype.hotkey.set"), "voicetype.hotkey.change_record", "voicetype.hotkey.set_cycle"},
    };
    for (const Row &row : rows) {
        rig.state().setHotkeySpec(row.record);
        rig.state().setModeHotkeySpec(row.cycle);
        EXPECT_EQ(page->chordLine(HotkeyRole::record)->text(), row.recordLine);
        EXPECT_EQ(page->editButton(HotkeyRole::record)->text(), row.recordButton);
        EXPECT_EQ(page->chordLine(HotkeyRole::cycle)->text(), row.cycleLine);
        EXPECT_EQ(page->editButton(HotkeyRole::cycle)->text(), row.cycleButton);
        const QString recordName = QAccessible::queryAccessibleInterface(page->editButton(HotkeyRole::record))->text(QAccessible::Name);
        const QString cycleName = QAccessible::queryAccessibleInterface(page->editButton(HotkeyRole::cycle))->text(QAccessible::Name);
        EXPECT_EQ(recordName, L(row.recordName));
        EXPECT_EQ(cycleName, L(row.cycleName));
        EXPECT_NE(recordName, cycleName);
        EXPECT_NE(recordName, QString::fromUtf8(row.recordName)) << "a text of its own in the tables";
    }
}

TEST_F(VoiceInputPageTest, SavingFromTheCycleRowStoresOnlyTheModeChord)
{
    auto page = makePage();
    page->show();
    const HotkeySpec record = rig.state().hotkeySpec();
    const QJsonObject storedRecord = storedChord("hotkeySpec");
    QSignalSpy recordChanges(&rig.state(), &AppState::hotkeySpecChanged);
    QSignalSpy modeChanges(&rig.state(), &AppState::modeHotkeySpecChanged);
    testing_support::DebugLogCapture log;

    QTest::mouseClick(page->editButton(HotkeyRole::cycle), Qt::LeftButton);
    ASSERT_EQ(page->captureRole(), HotkeyRole::cycle);
    QPointer<HotkeyCaptureSheet> sheet = page->captureSheet();
    ASSERT_TRUE(sheet);
    // Opened as a window-modal sheet with open(): this test goes on while it shows.
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->model().role(), HotkeyRole::cycle);
    EXPECT_EQ(sheet->model().commitMode(), HotkeyCaptureSheet::CommitMode::manual);
    expectMonitorRunning();

    // Exactly one fake source was requested, by this sheet, so back() is the source it reads.
    ASSERT_EQ(captureSources.size(), 1u);
    captureSources.back()->report(ModifierFlags::withDeviceIndependentBits(ModifierFlags::leftControl));
    captureSources.back()->report(
        ModifierFlags::withDeviceIndependentBits(ModifierFlags::leftControl | ModifierFlags::leftShift));
    EXPECT_TRUE(modeChanges.isEmpty()); // manual: nothing stored on key changes
    // After the release the save button is still enabled, so the sheet keeps the chord that was
    // held rather than the empty live state.
    captureSources.back()->report(0);
    EXPECT_TRUE(modeChanges.isEmpty()); // nor on release
    QPushButton *save = sheetButton(sheet, "save");
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);

    // Only the mode chord is written, with control and shift set and the other keys off. The
    // record chord stays as it was in the file, in the state and in the manager, and exactly one
    // mode change signal fires.
    EXPECT_EQ(storedChord("modeHotkeySpec"),
              QJsonDocument::fromJson(R"({"control":1,"option":0,"shift":1,"command":0,"fn":false})").object());
    EXPECT_EQ(storedChord("hotkeySpec"), storedRecord);
    EXPECT_EQ(rig.state().hotkeySpec(), record);
    EXPECT_EQ(recordChanges.count(), 0);
    EXPECT_EQ(modeChanges.count(), 1);
    EXPECT_EQ(page->chordLine(HotkeyRole::cycle)->text(), QStringLiteral("左⌃ 左⇧"));
    EXPECT_EQ(rig.controller().hotkeyManager()->modeSpec(), rig.state().modeHotkeySpec());
    EXPECT_EQ(rig.controller().hotkeyManager()->recordSpec(), record);
    EXPECT_TRUE(log.contains(QStringLiteral("Mode spec updated: 左⌃ 左⇧")));
    EXPECT_FALSE(log.contains(QStringLiteral("Record spec updated")));

    // Saving closes the sheet. The page forgets the role and the sheet at once, while the sheet
    // object itself goes only after deferred deletions run.
    EXPECT_FALSE(page->captureRole().has_value());
    EXPECT_EQ(page->captureSheet(), nullptr);
    settleDeletions();
    EXPECT_TRUE(sheet.isNull());
    expectMonitorRunning();
}

TEST_F(VoiceInputPageTest, SavingFromTheRecordRowStoresOnlyTheRecordChord)
{
    auto page = makePage();
    page->show();
    const HotkeySpec mode = rig.state().modeHotkeySpec();
    testing_support::DebugLogCapture log;
    page->openCaptureSheet(HotkeyRole::record);
    QPointer<HotkeyCaptureSheet> sheet = page->captureSheet();
    ASSERT_TRUE(sheet);
    // Save is clicked while right Command is still held, with no release report first.
    captureSources.back()->report(ModifierFlags::withDeviceIndependentBits(ModifierFlags::rightCommand));
    QTest::mouseClick(sheetButton(sheet, "save"), Qt::LeftButton);

    EXPECT_EQ(rig.state().hotkeySpec().displayName(), QStringLiteral("右⌘"));
    EXPECT_EQ(rig.state().modeHotkeySpec(), mode);
    EXPECT_EQ(page->chordLine(HotkeyRole::record)->text(), QStringLiteral("右⌘"));
    EXPECT_TRUE(log.contains(QStringLiteral("Record spec updated: 右⌘")));
    EXPECT_FALSE(log.contains(QStringLiteral("Mode spec updated")));
    settleDeletions();
    EXPECT_TRUE(sheet.isNull());
}

TEST_F(VoiceInputPageTest, EveryOtherWayOutStoresNothingAndTheNextSheetStartsEmpty)
{
    auto page = makePage();
    page->show();
    const QByteArray before = settingsFile();
    const HotkeySpec record = rig.state().hotkeySpec();
    const HotkeySpec mode = rig.state().modeHotkeySpec();

    // Three ways out, each tried on both rows, give six sheets in turn.
    const std::pair<const char *, std::function<void(HotkeyCaptureSheet *)>> exits[] = {
        {"cancel button", [](HotkeyCaptureSheet *s) { QTest::mouseClick(sheetButton(s, "cancel"), Qt::LeftButton); }},
        {"escape", [](HotkeyCaptureSheet *s) { QTest::keyClick(s, Qt::Key_Escape); }},
        {"window close", [](HotkeyCaptureSheet *s) { s->close(); }},
    };
    HotkeyCaptureSheet *previous = nullptr;
    for (const auto &[name, leave] : exits) {
        SCOPED_TRACE(name);
        for (HotkeyRole role : {HotkeyRole::record, HotkeyRole::cycle}) {
            page->openCaptureSheet(role);
            QPointer<HotkeyCaptureSheet> sheet = page->captureSheet();
            ASSERT_TRUE(sheet);
            EXPECT_NE(sheet.data(), previous);
            // A new sheet every time: nothing pressed, nothing saved.
            EXPECT_EQ(sheet->model().peak(), HotkeySpec{});
            EXPECT_EQ(sheet->model().live(), HotkeySpec{});
            EXPECT_FALSE(sheet->model().savedOnce());
            EXPECT_FALSE(sheetButton(sheet, "save")->isEnabled());
            expectMonitorRunning();
            // A chord is pressed and released but never saved, so leaving must drop it.
            captureSources.back()->report(
                ModifierFlags::withDeviceIndependentBits(ModifierFlags::rightControl | ModifierFlags::rightOption));
            captureSources.back()->report(0);
            // Kept only so the next sheet's address can be compared against it.
            previous = sheet.data();

            leave(sheet);
            EXPECT_FALSE(page->captureRole().has_value());
            EXPECT_EQ(page->captureSheet(), nullptr);
            // Leaving may already have destroyed the sheet, so visibility is checked only if it is
            // still alive.
            if (sheet) {
                EXPECT_FALSE(sheet->isVisible());
            }
            settleDeletions();
            EXPECT_TRUE(sheet.isNull());
            EXPECT_EQ(rig.state().hotkeySpec(), record);
            EXPECT_EQ(rig.state().modeHotkeySpec(), mode);
            EXPECT_EQ(settingsFile(), before);
            expectMonitorRunning();
        }
    }
}

// The capture sheet reads from its own fake source. The system source that feeds the monitor
// therefore still arms a pending fire while the sheet is open.
TEST_F(VoiceInputPageTest, TheRecordChordStillWorksWhileTheSheetIsOpen)
{
    auto page = makePage();
    page->show();
    page->openCaptureSheet(HotkeyRole::record);
    ASSERT_NE(page->captureSheet(), nullptr);
    HotkeyManager *monitor = rig.controller().hotkeyManager();
    ASSERT_NE(rig.systemSource, nullptr);
    // The record chord (Fn alone by default) reaches the monitor, which arms its debounce.
    ASSERT_EQ(monitor->recordSpec(), HotkeySpec::defaultRecord());
    rig.systemSource->report(ModifierFlags::fn);
    EXPECT_TRUE(monitor->hasPendingFire());
    rig.systemSource->report(0);
}

// The demo is idle while the page is hidden, showing empty text and a cursor. Showing the page
// types the first letter at once, and 1680 ms of virtual time brings the full sentence and hides
// the cursor. Hiding stops the demo, and showing the page again starts over from the first letter.
TEST_F(VoiceInputPageTest, TheTypingExampleRunsWhileThePageShows)
{
    auto page = makePage();
    DirectStreamingDemo *demo = page->streamingDemo();
    ASSERT_NE(demo, nullptr);
    EXPECT_EQ(demo->visibleText(), QString());
    EXPECT_TRUE(demo->showsCursor());
    page->show();
    EXPECT_EQ(demo->visibleText(), QStringLiteral("E"));
    demoClock->advance(1680ms);
    EXPECT_EQ(demo->visibleText(), QStringLiteral("Email me when you're free"));
    EXPECT_FALSE(demo->showsCursor());
    page->hide();
    EXPECT_FALSE(demo->isStreaming());
    page->show();
    EXPECT_EQ(demo->visibleText(), QStringLiteral("E"));
}

// Keyboard only: Tab reaches the record row's button, Return opens the capture sheet, Escape
// closes it and the page's focus is back on the button.
TEST_F(VoiceInputPageTest, KeyboardOnlyTheRecordRowOpensTheSheetAndEscapeGivesTheFocusBack)
{
    auto page = makePage();
    page->resize(960, 900);
    page->show();
    // The page must be the active window so that Tab and Return reach its widgets.
    QApplication::setActiveWindow(page.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));

    QAbstractButton *edit = page->editButton(HotkeyRole::record);
    const QList<QWidget *> cycle = AccessibilityCheck::tabCycle(page.get());
    ASSERT_TRUE(cycle.contains(edit));
    ASSERT_TRUE(cycle.contains(page->editButton(HotkeyRole::cycle)));
    // Tabs forward from whatever holds focus, at most once per widget in the cycle, so a button
    // outside the chain fails the ASSERT instead of looping forever.
    for (qsizetype i = 0; i < cycle.size() && QApplication::focusWidget() != edit; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), edit);

    QTest::keyClick(edit, Qt::Key_Return);
    QPointer<HotkeyCaptureSheet> sheet = page->captureSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(page->captureRole(), HotkeyRole::record);
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_EQ(page->captureSheet(), nullptr);
    EXPECT_FALSE(page->captureRole().has_value());
    // Escape closes the sheet, and focus returns to the button that opened it.
    EXPECT_EQ(page->focusWidget(), edit);
    // Destroys the closed sheet before the page goes out of scope.
    settleDeletions();
}

} // namespace

