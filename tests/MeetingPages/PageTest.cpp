// The meeting page over a real coordinator: the sign-in gate, the home screen's start card and
// its start, the alert of a failed start, and the lifetime of what a start or a tap leaves behind.
#include "MeetingPagesRig.h"

#include "Models/MeetingLanguage.h"
#include "UI/Common/Theme.h"
#include "Utilities/L10n.h"
#include "Utilities/LocalizedFormat.h"
#include "support/PaintedBlocks.h"

#include <QAccessible>
#include <QImage>
#include <QMenu>
#include <QVariantAnimation>
#include <QTcpServer>

namespace {

using namespace meeting_pages_testing;

// PageRig supplies every object the tests use: appState, defaults, host, page, card(),
// coordinator, the fake api and service, the mic, and the manual timers. Each test sets the user
// id before buildPage(), because the first screen is chosen when the page is built.
class MeetingPageTest : public PageRig {};

TEST_F(MeetingPageTest, TheGateFollowsTheUserIdAndAPlayedSignInShowsHome)
{
    // Each case pairs a user id with the screen the page should open on. An absent id or an
    // "anon_" id opens the gate. An empty id or a real id opens home.
    const struct {
        std::optional<QString> userId;
        Screen screen;
    } cases[] = {
        {std::nullopt, Screen::gate},
        {QStringLiteral("anon_x"), Screen::gate},
        {QString(), Screen::home},
        {QStringLiteral("u1"), Screen::home},
    };
    // closePage() at the end of each pass means the next buildPage() starts from a new page and
    // not from the previous case's screen.
    for (const auto &c : cases) {
        appState->setUserId(c.userId);
        buildPage();
        // value_or names the case in the failure message, since an absent id has no text of its
        // own.
        EXPECT_EQ(page->screen(), c.screen) << c.userId.value_or("(absent)").toStdString();
        EXPECT_EQ(screenAs<MeetingAnonGate>() != nullptr, c.screen == Screen::gate);
        EXPECT_EQ(screenAs<MeetingHomeView>() != nullptr, c.screen == Screen::home);
        closePage();
    }

    appState->setUserId(QStringLiteral("anon_x"));
    buildPage();
    // Tapping the gate's button presents the sign-in sheet through host. The card must be at least
    // the page's declared sheet size.
    click(screenAs<MeetingAnonGate>()->signInButton());
    ASSERT_TRUE(page->showingSignInSheet());
    ASSERT_TRUE(page->signInSheet());
    EXPECT_TRUE(host->isPresenting(page->signInSheet()));
    EXPECT_GE(host->cardOf(page->signInSheet())->width(), MeetingPage::signInSheetWidth);
    EXPECT_GE(host->cardOf(page->signInSheet())->height(), MeetingPage::signInSheetHeight);

    // Finishing sign-in with a real id closes the sheet and swaps the gate for home on the same
    // page, with no rebuild.
    completeSignIn(QStringLiteral("u1"));
    EXPECT_FALSE(page->showingSignInSheet());
    EXPECT_TRUE(host->sheets().isEmpty());
    EXPECT_EQ(page->screen(), Screen::home);
    EXPECT_TRUE(screenAs<MeetingHomeView>());
}

TEST_F(MeetingPageTest, ClosingTheSignInSheetLeavesTheGate)
{
    appState->setUserId(std::nullopt);
    buildPage();
    click(screenAs<MeetingAnonGate>()->signInButton());
    ASSERT_TRUE(page->signInSheet());
    // Escape sent to the host dismisses the sheet. pump() lets the dismissal run before the
    // checks.
    QTest::keyClick(host, Qt::Key_Escape);
    pump();
    EXPECT_FALSE(page->showingSignInSheet());
    EXPECT_TRUE(host->sheets().isEmpty());
    EXPECT_EQ(page->screen(), Screen::gate);
    // It opens again, with a new view.
    click(screenAs<MeetingAnonGate>()->signInButton());
    EXPECT_TRUE(page->signInSheet());
    // signInViewsBuilt counts how often the page built a sign-in view. A count of 2 shows that a
    // closed sheet's view is not reused.
    EXPECT_EQ(signInViewsBuilt, 2);
}

TEST_F(MeetingPageTest, SigningOutMidMeetingKeepsTheLiveScreenUntilTheStop)
{
    appState->setUserId(QStringLiteral("u1"));
    buildPage();
    startFromCard();
    EXPECT_EQ(page->screen(), Screen::running);

    // Becoming anonymous while the meeting is active leaves the running screen in place, so the
    // meeting can still be stopped.
    appState->setUserId(QStringLiteral("anon_x"));
    pump();
    EXPECT_EQ(page->screen(), Screen::running);
    auto *running = screenAs<MeetingRunningView>();
    ASSERT_TRUE(running);
    click(running->controlBar()->stopButton());
    // The stop finishes asynchronously, so the test waits for ended. With an anonymous user, ended
    // maps to the gate rather than the review.
    ASSERT_TRUE(waitUntil([&] { return coordinator->state() == State::ended; }, 10s));
    pump();
    EXPECT_EQ(page->screen(), Screen::gate);
    EXPECT_TRUE(screenAs<MeetingAnonGate>());
}

TEST_F(MeetingPageTest, TheLanguageMenuListsTheNineTargetsAndChecksOnlyTheExactCode)
{
    appState->setUserId(QStringLiteral("u1"));
    // "fr" is not one of the menu's nine codes. It stands for a stored value the table does not
    // know.
    defaults->setString(QStringLiteral("meeting.targetLanguage"), QStringLiteral("fr"));
    buildPage();
    ASSERT_TRUE(card());
    QMenu *menu = card()->languageMenu();
    // The actions must follow this exact order, and each must carry its code as data and the
    // language name as text.
    ASSERT_EQ(menu->actions().size(), 9);
    const QStringList codes{"zh", "en", "id", "th", "vi", "ms", "tl", "ja", "ko"};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(menu->actions().at(i)->data().toString(), codes.at(i));
        EXPECT_EQ(menu->actions().at(i)->text(), MeetingLanguage::nameFor(codes.at(i)));
    }
    // A stored code outside the table stands as it is: shown upper-cased, nothing checked.
    EXPECT_EQ(page->startModel()->targetLanguage(), QStringLiteral("fr"));
    // An unknown stored code has no table name, so the label falls back to the code in upper case.
    EXPECT_EQ(card()->languageName()->text(), QStringLiteral("FR"));
    for (QAction *item : menu->actions())
        EXPECT_FALSE(item->isChecked()) << item->data().toString().toStdString();

    // Choosing writes at once, even without a start.
    menu->actions().at(7)->trigger();
    EXPECT_EQ(defaults->stringValue(QStringLiteral("meeting.targetLanguage")), QStringLiteral("ja"));
    EXPECT_EQ(card()->languageName()->text(), MeetingLanguage::nameFor(QStringLiteral("ja")));
    for (QAction *item : menu->actions())
        EXPECT_EQ(item->isChecked(), item->data().toString() == QLatin1String("ja"));
}

// To a screen reader the picker names its subject and the language it shows, and each mode says
// its own words and whether it is the one chosen.
TEST_F(MeetingPageTest, TheStartCardsPickersAreNamedWithWhatTheyShow)
{
    appState->setUserId(QStringLiteral("u1"));
    buildPage();
    ASSERT_TRUE(card());
    // face wraps the accessibility lookup, so the checks below read what a screen reader would get
    // for each widget.
    const auto face = [](QWidget *widget) { return QAccessible::queryAccessibleInterface(widget); };
    page->startModel()->chooseLanguage(QStringLiteral("ja"));
    EXPECT_EQ(face(card()->languageButton())->text(QAccessible::Name),
              L("meeting.home.target.label") + QStringLiteral(", ") + MeetingLanguage::nameFor(QStringLiteral("ja")));
    const struct {
        QAbstractButton *segment;
        const char *title;
        const char *cost;
    } segments[] = {{card()->fastSegment(), "meeting.home.mode.fast", "meeting.home.mode.fast.cost"},
                    {card()->polishSegment(), "meeting.home.mode.polish", "meeting.home.mode.polish.cost"}};
    // Fast is chosen first so the two segments differ: fast must report checked and polish must
    // not.
    click(card()->fastSegment());
    for (const auto &s : segments) {
        SCOPED_TRACE(s.title);
        QAccessibleInterface *node = face(s.segment);
        EXPECT_EQ(node->role(), QAccessible::RadioButton);
        EXPECT_EQ(node->text(QAccessible::Name), L(s.title));
        EXPECT_EQ(node->text(QAccessible::Description), L(s.cost));
        EXPECT_EQ(node->state().checked, s.segment == card()->fastSegment());
    }
}

TEST_F(MeetingPageTest, TheHomeScreenStartsFromTheFirstPreferredLanguage)
{
    appState->setUserId(QStringLiteral("u1"));
    // Only ko-KR maps to a table code. pt-BR and fil-PH both fall back to "en".
    for (const auto &[language, expected] : {std::pair{"ko-KR", "ko"}, std::pair{"pt-BR", "en"}, std::pair{"fil-PH", "en"}}) {
        preferred = {QString::fromLatin1(language)};
        buildPage();
        // The rig passes preferred to the page at build time. That is why it is set before each
        // buildPage().
        EXPECT_EQ(page->startModel()->targetLanguage(), QString::fromLatin1(expected)) << language;
        closePage();
    }
}

TEST_F(MeetingPageTest, TheModePickerStoresTheModeAndTheNoticeHidesAfterTheFirstSwitch)
{
    appState->setUserId(QStringLiteral("u1"));
    buildPage();
    InlineStartCard *startCard = card();
    ASSERT_TRUE(startCard);
    // Nothing stored: polish.
    EXPECT_TRUE(startCard->polishSegment()->isChecked());
    EXPECT_FALSE(startCard->fastSegment()->isChecked());
    // With no stored mode, polish is selected and the switch notice stays hidden.
    EXPECT_FALSE(startCard->switchToast()->isVisibleTo(startCard));

    click(startCard->fastSegment());
    // Fast stores true under this key and polish stores false. The test reads the stored bool
    // after each click.
    EXPECT_EQ(defaults->boolValue(QStringLiteral("meeting.useSonioxTranslation")), true);
    EXPECT_TRUE(startCard->fastSegment()->isChecked());
    EXPECT_TRUE(startCard->switchToast()->isVisibleTo(startCard));
    // Timeline: first switch to fast at 0 ms, polish at 1000 ms, fast again at once. The checks at
    // 2499 ms and 2500 ms show the notice still ends 2.5 s after the first switch. The later check
    // at 4500 ms shows the second switch did not bring it back.
    timers->advance(1000ms);
    click(startCard->polishSegment());
    EXPECT_EQ(defaults->boolValue(QStringLiteral("meeting.useSonioxTranslation")), false);
    click(startCard->fastSegment()); // a second switch to fast, 1 s after the first
    timers->advance(1499ms);
    EXPECT_TRUE(page->startModel()->showSwitchToast());
    timers->advance(1ms); // 2.5 s after the first switch
    EXPECT_FALSE(page->startModel()->showSwitchToast());
    EXPECT_FALSE(startCard->switchToast()->isVisibleTo(startCard));
    timers->advance(2000ms);
    EXPECT_FALSE(page->startModel()->showSwitchToast());

    // Fast to fast and fast to polish show nothing.
    click(startCard->fastSegment());
    EXPECT_FALSE(page->startModel()->showSwitchToast());
    click(startCard->polishSegment());
    EXPECT_FALSE(page->startModel()->showSwitchToast());
}

TEST_F(MeetingPageTest, ADoubleClickStartsOneMeetingAndAFastStartAsksTheServiceToTranslate)
{
    appState->setUserId(QStringLiteral("u1"));
    // The key answer is delayed by 150 ms, so a second start can arrive while the first still
    // waits.
    api.sessionAnswer = fakes::ScriptedResponse::json(200, QJsonObject{{QStringLiteral("key"), api.key}}).after(150ms);
    buildPage();
    page->startModel()->chooseLanguage(QStringLiteral("ja"));
    click(card()->fastSegment());
    StartButton *start = card()->startButton();
    start->click();
    EXPECT_TRUE(page->startModel()->isStarting());
    EXPECT_TRUE(start->isStarting());
    EXPECT_FALSE(start->isEnabled());
    // startMeeting() is called directly because the button is already disabled. This checks that
    // the model drops the repeat by itself.
    page->startModel()->startMeeting(); // a second press while the first waits for its key
    ASSERT_TRUE(waitUntil([&] { return coordinator->state() == State::active; }));
    // The wait needs exactly one service connection that already carries its config, so a
    // duplicate start would fail the condition.
    ASSERT_TRUE(waitUntil([&] { return connectionCount() == 1 && service.connections().last().config; }));
    pump();
    // A single session request confirms that the repeated press never reached the API.
    EXPECT_EQ(api.sessionRequests().size(), 1);
    EXPECT_FALSE(page->startModel()->isStarting());
    EXPECT_EQ(page->screen(), Screen::running);
    const QJsonObject config = jsonOf(*service.connections().last().config);
    // A fast start asks the service for one-way translation into the chosen target, here "ja".
    EXPECT_EQ(config.value(QStringLiteral("translation")).toObject(),
              (QJsonObject{{QStringLiteral("type"), QStringLiteral("one_way")}, {QStringLiteral("target_language"), QStringLiteral("ja")}}));
    stopMeeting();
}

TEST_F(MeetingPageTest, APolishStartLeavesTranslationToTheBackend)
{
    appState->setUserId(QStringLiteral("u1"));
    buildPage();
    startFromCard();
    const QJsonObject config = jsonOf(*service.connections().last().config);
    // A polish start sends no translation object, and the coordinator reports the service-side
    // translation flag as off.
    EXPECT_FALSE(config.contains(QStringLiteral("translation")));
    EXPECT_FALSE(Peer::useSonioxTranslation(*coordinator));
    stopMeeting();
}

TEST_F(MeetingPageTest, AFailedStartShowsItsTextInTheAlertAndKeepsHome)
{
    appState->setUserId(QStringLiteral("u1"));
    int quotaCalls = 0;
    // The coordinator's quota callback is counted, so the quota case can check that it fires
    // exactly once.
    coordinator->onQuotaExhausted = [&] { ++quotaCalls; };
    buildPage();
    page->startModel()->chooseLanguage(QStringLiteral("ko"));

    // failOnce sets up one failure, presses start, and waits for the page's error. It then undoes
    // the setup so the next case starts clean, and returns the error text, or an empty string if
    // none arrived.
    const auto failOnce = [&](const std::function<void()> &arrange, const std::function<void()> &undo) -> QString {
        arrange();
        card()->startButton()->click();
        EXPECT_TRUE(waitUntil([&] { return page->startError().has_value(); }, 10s));
        pump();
        undo();
        return page->startError().value_or(QString());
    };
    const auto expectAlert = [&](const QString &text) {
        QWidget *alert = page->startErrorAlert();
        ASSERT_TRUE(alert);
        EXPECT_TRUE(host->isPresenting(alert));
        QStringList texts;
        for (QLabel *label : alert->findChildren<QLabel *>()) {
            texts << label->text();
            // Every label must be plain text, so markup inside an error message appears literally
            // instead of being rendered.
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
        EXPECT_TRUE(texts.contains(L("meeting.alert.cannot_start")));
        EXPECT_TRUE(texts.contains(text)) << texts.join('|').toStdString();
        EXPECT_EQ(page->screen(), Screen::home);
        // A failed start leaves the coordinator idle, keeps home on screen, ends the starting
        // state, and keeps the stored language "ko".
        EXPECT_EQ(coordinator->state(), State::idle);
        EXPECT_FALSE(page->startModel()->isStarting());
        EXPECT_EQ(defaults->stringValue(QStringLiteral("meeting.targetLanguage")), QStringLiteral("ko"));
        // OK clears the error and closes the alert.
        auto *ok = alert->findChild<QAbstractButton *>();
        ASSERT_TRUE(ok);
        ok->click();
        pump();
        EXPECT_FALSE(page->startError());
        EXPECT_FALSE(page->startErrorAlert());
        EXPECT_TRUE(host->sheets().isEmpty());
    };

    // A 403 answer with login_required becomes the localised login-required text.
    const QString login = failOnce(
        [&] { api.sessionAnswer = fakes::ScriptedResponse::json(403, QJsonObject{{QStringLiteral("error"), QStringLiteral("login_required")}}); },
        [&] { api.sessionAnswer.reset(); });
    EXPECT_EQ(login, L("meeting.error.loginRequired"));
    expectAlert(login);

    const QString quota = failOnce(
        [&] {
            UserQuota exhausted;
            UserQuota::QuotaBalance balance;
            UserQuota::QuotaBalance::Bucket bucket;
            // used == limit (600 of 600 seconds) makes the meeting bucket exhausted, so the start
            // fails before any session request.
            bucket.limitSeconds = 600;
            bucket.usedSeconds = 600;
            balance.meeting = bucket;
            exhausted.quotaBalance = balance;
            appState->setUserQuota(exhausted);
        },
        [&] { appState->setUserQuota(std::nullopt); });
    EXPECT_EQ(quota, L("meeting.error.quotaExhausted"));
    EXPECT_EQ(quotaCalls, 1);
    expectAlert(quota);

    // With the microphone absent, the audio text is filled with the device message. Nothing needs
    // undoing afterwards.
    const QString audio = failOnce([&] { mic->setAbsent(); }, [] {});
    EXPECT_EQ(audio, fillFormat(L("meeting.error.audioFailed.format"), {QStringLiteral("No microphone input device found.")}));
    expectAlert(audio);
}

TEST_F(MeetingPageTest, AStoppedBackendGivesAShortTextWithoutItsAddress)
{
    appState->setUserId(QStringLiteral("u1"));
    buildPage();
    // The backend's address with nothing listening there any more.
    quint16 port = 0;
    {
        // The server listens on a free port and then closes when the block ends. The port is known
        // but nothing accepts there any more.
        QTcpServer gone;
        ASSERT_TRUE(gone.listen(QHostAddress::LocalHost));
        port = gone.serverPort();
    }
    // ScopedEnv points the API base URL at the dead port for the rest of this test only.
    testing_support::ScopedEnv stopped("TALWEN_API_BASE_URL", QByteArray("http://127.0.0.1:") + QByteArray::number(port));
    card()->startButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page->startError().has_value(); }, 10s));
    const QString text = *page->startError();
    EXPECT_FALSE(text.isEmpty());
    // The shown text must be non-empty, leak neither the scheme nor the host, and stay under 200
    // characters.
    EXPECT_FALSE(text.contains(QStringLiteral("http"), Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("127.0.0.1"))) << text.toStdString();
    EXPECT_LT(text.size(), 200);
    EXPECT_EQ(page->screen(), Screen::home);
}

TEST_F(MeetingPageTest, AStartOutlivesThePageThatBeganIt)
{
    appState->setUserId(QStringLiteral("u1"));
    api.sessionAnswer = fakes::ScriptedResponse::json(200, QJsonObject{{QStringLiteral("key"), api.key}}).after(200ms);
    buildPage();
    // The QPointer becomes null when the model is destroyed with its page, which is checked right
    // after closePage().
    QPointer<MeetingStartModel> model = page->startModel();
    card()->startButton()->click();
    // The page switch shows another page while the start waits for its key.
    closePage();
    EXPECT_FALSE(model);
    // The start still completes to active after the page is gone. settle() then lets late
    // callbacks run with no page to receive them.
    ASSERT_TRUE(waitUntil([&] { return coordinator->state() == State::active; }));
    settle(100ms);
    stopMeeting();

    // And a failing one.
    buildPage();
    api.sessionAnswer = fakes::ScriptedResponse::json(403, QJsonObject{{QStringLiteral("error"), QStringLiteral("login_required")}}).after(200ms);
    // Stopping and dismissing the review returns the coordinator to idle, so the rebuilt page
    // shows home with a start card.
    runSync(coordinator->stop(Reason::userStopped()), 1s);
    coordinator->dismissReview();
    pump();
    ASSERT_TRUE(card());
    card()->startButton()->click();
    closePage();
    // This is the second session request of the test, carrying the delayed 403 answer.
    ASSERT_TRUE(waitUntil([&] { return api.sessionRequests().size() == 2; }));
    // 400 ms outlasts the 200 ms delay, so the failure has arrived. With no page left, the
    // coordinator simply stays idle.
    settle(400ms);
    EXPECT_EQ(coordinator->state(), State::idle);
}

TEST_F(MeetingPageTest, TheHistoryEntryCountsMeetingsAndOpensTheSheet)
{
    appState->setUserId(QStringLiteral("u1"));
    buildPage();
    HistoryEntryButton *entry = screenAs<MeetingHomeView>()->historyEntry();
    // With no finished meetings yet, the badge is hidden.
    EXPECT_FALSE(entry->badge()->isVisibleTo(entry));
    startFromCard();
    stopMeeting();
    coordinator->dismissReview();
    pump();
    // The entry is taken again from the current home view after the review is dismissed.
    entry = screenAs<MeetingHomeView>()->historyEntry();
    EXPECT_TRUE(entry->badge()->isVisibleTo(entry));
    EXPECT_EQ(entry->badge()->text(), QStringLiteral("1"));

    click(entry);
    ASSERT_TRUE(page->showingHistory());
    auto *sheet = qobject_cast<MeetingHistoryView *>(page->historySheet());
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(host->isPresenting(sheet));
    // The one meeting just finished gives exactly one row.
    EXPECT_EQ(sheet->rows().size(), 1);
    click(sheet->closeButton());
    EXPECT_FALSE(page->showingHistory());
    EXPECT_TRUE(host->sheets().isEmpty());
    EXPECT_EQ(coordinator->state(), State::idle);
}

TEST_F(MeetingPageTest, TheSwitchNoticeScalesAndFadesInAndOutWhileThePickerEases)
{
    appState->setUserId(QStringLiteral("u1"));
    buildPage();
    InlineStartCard *startCard = card();
    ASSERT_TRUE(startCard);
    SwitchNotice *notice = startCard->switchToast();
    // The notice draws its own scale and opacity, so the same object is read as the effect.
    SwitchNotice *effect = notice; // it scales and fades itself
    auto *animation = startCard->findChild<QVariantAnimation *>(QStringLiteral("switchToastAnimation"));
    ASSERT_NE(animation, nullptr);

    // Unfreezing makes the switch run its 200 ms animation, which setCurrentTime() then drives
    // step by step.
    UiAnimation::setFrozen(false);
    click(startCard->fastSegment());
    ASSERT_TRUE(page->startModel()->showSwitchToast());
    EXPECT_EQ(animation->state(), QAbstractAnimation::Running);
    EXPECT_EQ(animation->duration(), 200);
    EXPECT_EQ(animation->easingCurve().type(), QEasingCurve::InOutQuad);
    EXPECT_TRUE(notice->isVisibleTo(startCard));
    animation->setCurrentTime(0);
    EXPECT_DOUBLE_EQ(effect->scale(), 0.95);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.0);
    // At time 0 the height cap is 0, so the picker starts from its size without the notice and
    // grows.
    EXPECT_EQ(notice->maximumHeight(), 0) << "the picker grows from its size without the notice";
    animation->setCurrentTime(100);
    EXPECT_GT(effect->scale(), 0.95);
    EXPECT_LT(effect->scale(), 1.0);
    EXPECT_GT(notice->maximumHeight(), 0);
    EXPECT_LT(notice->maximumHeight(), notice->sizeHint().height());
    // At 200 ms the animation has stopped. The cap returns to QWIDGETSIZE_MAX, so the notice's
    // height is no longer limited.
    animation->setCurrentTime(200);
    EXPECT_EQ(animation->state(), QAbstractAnimation::Stopped);
    EXPECT_DOUBLE_EQ(effect->scale(), 1.0);
    EXPECT_DOUBLE_EQ(effect->opacity(), 1.0);
    EXPECT_EQ(notice->maximumHeight(), QWIDGETSIZE_MAX);

    // Leaving: back to 95 % and transparent, then gone from the picker.
    timers->advance(MeetingStartModel::switchToastDuration);
    ASSERT_FALSE(page->startModel()->showSwitchToast());
    EXPECT_EQ(animation->state(), QAbstractAnimation::Running);
    EXPECT_TRUE(notice->isVisibleTo(startCard)) << "it fades before it goes";
    animation->setCurrentTime(200);
    EXPECT_DOUBLE_EQ(effect->scale(), 0.95);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.0);
    EXPECT_FALSE(notice->isVisibleTo(startCard));

    // Frozen, the notice comes and goes at once.
    UiAnimation::setFrozen(true);
    click(startCard->polishSegment());
    click(startCard->fastSegment());
    ASSERT_TRUE(page->startModel()->showSwitchToast());
    EXPECT_EQ(animation->state(), QAbstractAnimation::Stopped);
    EXPECT_DOUBLE_EQ(effect->opacity(), 1.0);
    EXPECT_TRUE(notice->isVisibleTo(startCard));
}

TEST_F(MeetingPageTest, TheSwitchNoticeIsPaintedForTwoAndAHalfSecondsAndThenGone)
{
    appState->setUserId(QStringLiteral("u1"));
    buildPage();
    InlineStartCard *startCard = card();
    ASSERT_TRUE(startCard);
    SwitchNotice *notice = startCard->switchToast();
    // band maps the notice's row inside the picker, spanning the picker's full width, into window
    // coordinates for the pixel count.
    const auto band = [&] {
        // The notice's place under the segments, as wide as the picker's column.
        QWidget *picker = notice->parentWidget();
        const QRect inPicker(0, notice->geometry().top(), picker->width(), notice->sizeHint().height());
        return QRect(picker->mapTo(window.get(), inPicker.topLeft()), inPicker.size());
    };
    const auto painted = [&] {
        pump();
        // pump() lets layout and paint catch up before the window is grabbed and its
        // primary-colour pixels in the band are counted.
        return PaintedBlocks::pixelsNear(window->grab().toImage(), band(), Theme::primary());
    };
    const int heightBefore = startCard->height();

    click(startCard->fastSegment());
    ASSERT_TRUE(notice->isVisible());
    // The card grows to fit the notice, and shrinks back to heightBefore once the notice is gone.
    EXPECT_GT(startCard->height(), heightBefore);
    // Seen from the band the card grew by: the notice's words in the primary colour, all along.
    EXPECT_GT(painted(), 15) << "just after the switch";
    timers->advance(600ms);
    EXPECT_GT(painted(), 15) << "0.6 s after the switch";
    timers->advance(1000ms);
    EXPECT_GT(painted(), 15) << "1.6 s after the switch";
    // The shown band is saved here because band() reads the notice's current geometry, which may
    // change once it hides.
    const QRect shownBand = band();
    // 600 + 1000 + 900 = 2500 ms, the end of the notice's time.
    timers->advance(900ms);
    pump();
    EXPECT_FALSE(notice->isVisible());
    EXPECT_EQ(startCard->height(), heightBefore);
    EXPECT_EQ(PaintedBlocks::pixelsNear(window->grab().toImage(), shownBand, Theme::primary()), 0) << "2.5 s after the switch";
}

} // namespace

