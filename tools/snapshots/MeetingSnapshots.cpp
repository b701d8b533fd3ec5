// The meeting pages: the sign-in gate, the home screen, the live screen, the bubble rows, the
// history sheet and the review.
#include "snapshots/SnapshotKit.h"

#include "App/SessionController.h"
#include "Auth/AuthManager.h"
#include "Auth/AuthSession.h"
#include "Core/MeetingCoordinator.h"
#include "Models/MeetingDocument.h"
#include "Models/MeetingSegment.h"
#include "Models/Participant.h"
#include "Platform/AudioInput.h"
#include "Platform/SecureStore.h"
#include "UI/Common/SheetHost.h"
#include "UI/Common/Theme.h"
#include "UI/Common/UiAnimation.h"
#include "UI/Main/Pages/MeetingPage.h"
#include "UI/Meeting/InlineStartCard.h"
#include "UI/Meeting/MeetingHomeView.h"
#include "UI/Meeting/MeetingStartModel.h"
#include "UI/Meeting/MeetingTimelineView.h"

// The tests' virtual clock (header only): the switch notice stays up while the picture is taken.
#include "../../tests/support/VirtualTimerSource.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMap>
#include <QStyle>
#include <QVBoxLayout>

using namespace Snapshots;

// The coordinator befriends this peer: the tool puts it straight into the states it pictures,
// without a microphone or a recognition service.
class MeetingCoordinatorTestPeer {
public:
    // The meeting is set before the state, so it is already in place when the coordinator changes
    // state.
    static void show(MeetingCoordinator &c, MeetingCoordinator::State state, MeetingDocument *meeting)
    {
        c.setCurrentMeeting(meeting);
        c.setState(state);
    }
    static void setAudioLevel(MeetingCoordinator &c, float level) { c.setAudioLevel(level); }
    static void setInlineError(MeetingCoordinator &c, const QString &text) { c.setInlineError(text); }
    static void setStopReason(MeetingCoordinator &c, MeetingCoordinator::StopReason reason) { c.setStopReason(reason); }
    // The list is taken by value and moved on, so the caller's list is left as it was.
    static void setHistory(MeetingCoordinator &c, QList<MeetingDocument *> history) { c.setHistory(std::move(history)); }
};

namespace {

using Peer = MeetingCoordinatorTestPeer;
using State = MeetingCoordinator::State;
using Reason = MeetingCoordinator::StopReason;

// One picture's objects: a window holding the page and a sheet layer, over a coordinator of its own.
struct PageScene {
    // Members are built in declaration order, not initializer order. The scene comes first, so its
    // defaults exist for the auth manager, and the clock (declared above the coordinator) is
    // already made when the coordinator's environment captures it. The coordinator's elapsed-time
    // source always returns zero, and its wall clock is fixedNow.
    PageScene(const QString &scratch, const QString &name, std::optional<QString> userId)
        : scene(makeScene(scratch, name))
        , authManager(*scene.defaults)
        , coordinator(MeetingCoordinator::Environment{nullptr, clock, [] { return std::chrono::nanoseconds(0); },
                                                      [] { return fixedNow(); }, {}})
    {
        // An empty optional leaves the state with no user. The gate picture differs from the home
        // pictures only in the id stored here.
        scene.state->setUserId(userId);
        // The window is laid out and painted for the picture without ever appearing on screen.
        window.setAttribute(Qt::WA_DontShowOnScreen);
        layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The sheet host is a child of the window, so sheets such as the history list have a layer
        // to open on.
        new SheetHost(&window);
    }

    // Callers may push the coordinator into a state before calling this, so the page is built
    // against that state. Changes made to the page afterwards are picked up by write, which
    // captures the window after build has settled it.
    MeetingPage &build()
    {
        MeetingPage::Seams seams;
        seams.coordinator = &coordinator;
        seams.timers = clock;
        // A fixed language list keeps the pictures the same on any machine.
        seams.preferredLanguages = [] { return QStringList{QStringLiteral("zh-Hans-CN")}; };
        // The sign-in view is replaced with an empty widget, and its callback is ignored.
        seams.signInView = [](std::function<void()>) { return new QWidget; };
        page = new MeetingPage(*scene.state, controller, session, authManager, std::move(seams), &window);
        layout->addWidget(page);
        window.show();
        settle();
        return *page;
    }

    void settle()
    {
        // Each pass may post further layout requests from nested layouts. The three fixed passes
        // let those land before the picture is taken.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
    }

    void write(Context &context, const QString &name)
    {
        // Each picture uses the page frame over the theme's surface colour.
        context.show(name, &window, Frame::page, {}, Look{Theme::surface()});
    }

    Scene scene;
    SessionController controller;
    AuthManager authManager;
    AuthSession session;
    std::shared_ptr<VirtualTimerSource> clock = std::make_shared<VirtualTimerSource>();
    MeetingCoordinator coordinator;
    // The window is declared after the coordinator, so it is destroyed before it. Destroying the
    // window deletes the page and the sheet host, which are its children, while the coordinator
    // they refer to still exists.
    QWidget window;
    QVBoxLayout *layout = nullptr;
    MeetingPage *page = nullptr;
};

// The segment gets zero for both of its numeric arguments. The final flag lets a caller leave the
// last turn open, as a live meeting has it.
MeetingSegment *turn(MeetingDocument &meeting, const QString &speaker, const QString &language, const QString &text,
                     std::optional<QString> translation, bool final = true)
{
    auto *segment = new MeetingSegment(speaker, language, text, 0, 0, final);
    // An empty QString and std::nullopt are passed as different values. The bubble table below
    // uses the first for its same-language row and the second for its pending rows.
    segment->setTranslatedText(translation);
    meeting.appendSegment(segment);
    meeting.participant(speaker);
    return segment;
}

// A meeting of three speakers, Chinese into English.
MeetingDocument *sampleMeeting(bool live)
{
    auto *meeting = new MeetingDocument(QStringLiteral("en"));
    meeting->setTitle(QStringLiteral("会议 3月7日 10:30"));
    meeting->setStartedAt(fixedNow());
    // 1325.4 seconds is 22 minutes 5.4 seconds.
    meeting->setDurationSeconds(1325.4);
    meeting->setPrimaryLanguage(QStringLiteral("zh"));
    turn(*meeting, QStringLiteral("1"), QStringLiteral("zh"), QStringLiteral("大家早上好，我们先过一下这周的发布计划。"),
         QStringLiteral("Good morning, everyone. Let's go over this week's release plan first."));
    turn(*meeting, QStringLiteral("2"), QStringLiteral("en"), QStringLiteral("Sounds good. The build is ready for testing."),
         QString());
    turn(*meeting, QStringLiteral("3"), QStringLiteral("zh"), QStringLiteral("测试环境周三可以准备好，周四开始回归。"),
         QStringLiteral("The test environment will be ready on Wednesday; regression starts Thursday."));
    // In a live meeting the last turn is not final (final is !live) and carries a partial text
    // after its committed words. In the reviews and history it is an ordinary final turn.
    MeetingSegment *last = turn(*meeting, QStringLiteral("1"), QStringLiteral("zh"), QStringLiteral("那我们周五"),
                                std::nullopt, !live);
    if (live)
        last->setLivePartial(QStringLiteral("发布，有问题吗"));
    return meeting;
}

void renderPages(Context &context)
{
    // Each picture below sits in its own block or lambda call. Its PageScene, with its window and
    // coordinator, is destroyed before the next one is made.
    const QString &scratch = context.scratch;
    {
        PageScene s(scratch, QStringLiteral("meeting-gate"), QStringLiteral("anon_0123"));
        s.build();
        s.write(context, QStringLiteral("meeting-gate"));
    }
    {
        PageScene s(scratch, QStringLiteral("meeting-home-polish"), QStringLiteral("u-1"));
        s.build();
        s.write(context, QStringLiteral("meeting-home-polish"));
    }
    {
        PageScene s(scratch, QStringLiteral("meeting-home-fast-notice"), QStringLiteral("u-1"));
        MeetingPage &page = s.build();
        // The mode is chosen after build, so the shown page reacts to the change rather than
        // starting in it.
        page.startModel()->selectMode(true);
        s.write(context, QStringLiteral("meeting-home-fast-notice"));
    }
    {
        PageScene s(scratch, QStringLiteral("meeting-home-starting"), QStringLiteral("u-1"));
        MeetingPage &page = s.build();
        // The card as a start in flight draws it (no request leaves the tool).
        if (auto *home = qobject_cast<MeetingHomeView *>(page.screenWidget()))
            home->startCard()->startButton()->setStarting(true);
        s.write(context, QStringLiteral("meeting-home-starting"));
    }
    // The coordinator is put into the live state, with a meter level and an optional banner,
    // before the page exists. The page therefore first builds in that state. Each call makes a new
    // live sample meeting.
    const auto live = [&](const QString &name, State state, float level, std::optional<QString> error) {
        PageScene s(scratch, name, QStringLiteral("u-1"));
        Peer::show(s.coordinator, state, sampleMeeting(true));
        Peer::setAudioLevel(s.coordinator, level);
        if (error)
            Peer::setInlineError(s.coordinator, *error);
        s.build();
        s.write(context, name);
    };
    live(QStringLiteral("meeting-live-meter-0.5"), State::active, 0.5f, std::nullopt);
    live(QStringLiteral("meeting-live-paused"), State::paused, 0.5f, std::nullopt);
    live(QStringLiteral("meeting-live-banner"), State::active, 0.3f, QStringLiteral("翻译暂时不可用，转写仍在继续。"));
    {
        // A live meeting with no segments at all, targeting Japanese, shows the empty live screen.
        PageScene s(scratch, QStringLiteral("meeting-live-empty"), QStringLiteral("u-1"));
        auto *meeting = new MeetingDocument(QStringLiteral("ja"));
        meeting->setStartedAt(fixedNow());
        Peer::show(s.coordinator, State::active, meeting);
        s.build();
        s.write(context, QStringLiteral("meeting-live-empty"));
    }

    // Reviews use the finished sample (last turn final) in the ended state. The stop reason is set
    // only when one is given, and the long title replaces the sample's title.
    const auto review = [&](const QString &name, std::optional<Reason> reason, bool longTitle = false) {
        PageScene s(scratch, name, QStringLiteral("u-1"));
        MeetingDocument *meeting = sampleMeeting(false);
        if (longTitle)
            meeting->setTitle(LongText::meetingTitle());
        Peer::show(s.coordinator, State::ended, meeting);
        if (reason)
            Peer::setStopReason(s.coordinator, *reason);
        s.build();
        s.write(context, name);
    };
    review(QStringLiteral("meeting-review-user-stopped"), Reason::userStopped());
    review(QStringLiteral("meeting-review-max-duration"), Reason::maxDurationReached());
    review(QStringLiteral("meeting-review-quota"), Reason::quotaExhausted());
    review(QStringLiteral("meeting-review-network"), Reason::streamFailure(QStringLiteral("the recognition connection ended")));
    review(QStringLiteral("meeting-review-long-title-and-error"), Reason::streamFailure(LongText::error()), true);

    // The loop cycles through four durations and alternates the target language. For example, i =
    // 0 gets 59.9 s, English and day 7. i = 1 gets 3599 s, Japanese and day 6 (or the long title
    // when asked). i = 3 gets 612 s, Japanese and day 4. With zero meetings the list stays empty.
    const auto history = [&](const QString &name, int meetings, bool longTitle = false) {
        PageScene s(scratch, name, QStringLiteral("u-1"));
        QList<MeetingDocument *> list;
        const double durations[] = {59.9, 3599, 7325, 612};
        for (int i = 0; i < meetings; ++i) {
            MeetingDocument *meeting = sampleMeeting(false);
            meeting->setTitle(longTitle && i == 1 ? LongText::meetingTitle() : QStringLiteral("会议 3月%1日 10:30").arg(7 - i));
            meeting->setDurationSeconds(durations[i % 4]);
            meeting->setTargetLanguage(i % 2 ? QStringLiteral("ja") : QStringLiteral("en"));
            list << meeting;
        }
        // History is in the coordinator before build. The sheet is opened afterwards, on the built
        // page.
        Peer::setHistory(s.coordinator, list);
        MeetingPage &page = s.build();
        page.setShowingHistory(true);
        s.write(context, name);
    };
    history(QStringLiteral("meeting-history-empty"), 0);
    history(QStringLiteral("meeting-history-full"), 4);
    history(QStringLiteral("meeting-history-long-title"), 4, true);
}

// One bubble per row of the translation table.
void renderBubbles(Context &context)
{
    const struct {
        const char *name;
        std::optional<QString> translation;
        bool failed;
        QString original;
        QString partial;
    } rows[] = {
        {"meeting-bubble-1-translation", QStringLiteral("The test environment will be ready on Wednesday."), false,
         QStringLiteral("测试环境周三可以准备好。"), QString()},
        {"meeting-bubble-2-same-language", QString(), false, QStringLiteral("The build is ready for testing."), QString()},
        {"meeting-bubble-3-failed", std::nullopt, true, QStringLiteral("我们周五发布。"), QString()},
        {"meeting-bubble-4-shimmer", std::nullopt, false, QStringLiteral("我们周五发布。"), QString()},
        {"meeting-bubble-5-recognizing", std::nullopt, false, QString(), QStringLiteral("那我们周五")},
    };
    for (const auto &row : rows) {
        MeetingDocument meeting(QStringLiteral("en"));
        // A row with partial text makes a non-final segment. Every other row is final.
        MeetingSegment *segment = turn(meeting, QStringLiteral("1"), QStringLiteral("zh"), row.original, row.translation,
                                       !row.partial.isEmpty() ? false : true);
        segment->setTranslationFailed(row.failed);
        // Rows without partial text set an empty partial.
        segment->setLivePartial(row.partial);
        // The timeline lies on its page, which paints the background under it.
        QWidget page;
        page.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new MeetingTimelineView(&meeting, true, &page));
        // Bubbles use a fixed 640 by 120 frame rather than the page frame.
        context.show(QString::fromLatin1(row.name), &page, Frame::fixed, QSize(640, 120), Look{Theme::surface()});
    }
}

void renderMeetings(Context &context)
{
    // The scratch store lives for the whole group, across every page and bubble picture.
    ScratchSecureStore store;
    // The current style and palette are saved here and restored at the end, so the theme applied
    // for these pictures does not carry into whatever renders next.
    const QString styleBefore = QApplication::style()->name();
    const QPalette paletteBefore = QApplication::palette();
    Theme::applyApplicationStyle();
    // Animations stay frozen for both page and bubble pictures and are thawed before the style is
    // restored.
    UiAnimation::setFrozen(true);

    renderPages(context);
    renderBubbles(context);

    UiAnimation::setFrozen(false);
    QApplication::setStyle(styleBefore);
    QApplication::setPalette(paletteBefore);
}

} // namespace

TALWEN_SNAPSHOT_GROUP("meetings", renderMeetings);
