#pragma once
// The meeting page in a window of its own, over a real meeting coordinator whose outside parties
// are loopback fakes (the product backend, the recognition service), a fake microphone and a
// virtual clock (from the live-meeting fixture). The sign-in sheet's view is a stand-in that lets
// a test play a successful sign-in.
#include "LiveMeetings/LiveMeetingFixture.h"

#include "App/SessionController.h"
#include "Auth/AuthManager.h"
#include "Auth/AuthSession.h"
#include "UI/Common/SheetHost.h"
#include "UI/Common/UiAnimation.h"
#include "UI/Main/Pages/MeetingPage.h"
#include "UI/Meeting/BilingualBubble.h"
#include "UI/Meeting/HistoryEntryButton.h"
#include "UI/Meeting/HistoryRow.h"
#include "UI/Meeting/InlineStartCard.h"
#include "UI/Meeting/MeetingAnonGate.h"
#include "UI/Meeting/MeetingControlBar.h"
#include "UI/Meeting/MeetingHistoryView.h"
#include "UI/Meeting/MeetingHomeView.h"
#include "UI/Meeting/MeetingReviewView.h"
#include "UI/Meeting/MeetingRunningView.h"
#include "UI/Meeting/MeetingStartModel.h"
#include "UI/Meeting/MeetingTimelineView.h"
#include "UI/Meeting/MeetingWidgets.h"
#include "support/MemorySecureStore.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace meeting_pages_testing {

using namespace live_meeting_tests;
using State = MeetingCoordinator::State;
using Screen = MeetingPresentation::Screen;
using Reason = MeetingCoordinator::StopReason;

inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Lets queued work (the page's zero-timer rebuilds, layouts) run.
inline void pump()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

class PageRig : public LiveMeeting {
protected:
    void SetUp() override
    {
        LiveMeeting::SetUp();
        UiAnimation::setFrozen(true);
        authSession = std::make_unique<AuthSession>();
        authManager = std::make_unique<AuthManager>(*defaults);
    }

    void TearDown() override
    {
        closePage();
        UiAnimation::setFrozen(false);
        LiveMeeting::TearDown();
    }

    MeetingPage &buildPage()
    {
        window = std::make_unique<QWidget>();
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->resize(1000, 720);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        host = new SheetHost(window.get());
        MeetingPage::Seams seams;
        seams.coordinator = coordinator.get();
        seams.timers = timers;
        seams.preferredLanguages = [this] { return preferred; };
        seams.signInView = [this](std::function<void()> onSignedIn) -> QWidget * {
            ++signInViewsBuilt;
            playSignIn = std::move(onSignedIn);
            auto *view = new QWidget;
            view->setObjectName(QStringLiteral("signInStandIn"));
            return view;
        };
        page = new MeetingPage(*appState, controller, *authSession, *authManager, std::move(seams), window.get());
        layout->addWidget(page);
        window->show();
        pump();
        return *page;
    }

    void closePage()
    {
        window.reset();
        flushDeletes();
    }

    // What the sign-in view does on success: the user id first, then its action.
    void completeSignIn(const QString &id)
    {
        appState->setUserId(id);
        ASSERT_TRUE(playSignIn);
        playSignIn();
        pump();
        flushDeletes();
    }

    template <typename T>
    T *screenAs() const
    {
        return page ? qobject_cast<T *>(page->screenWidget()) : nullptr;
    }
    InlineStartCard *card() const
    {
        auto *home = screenAs<MeetingHomeView>();
        return home ? home->startCard() : nullptr;
    }
    void click(QAbstractButton *button)
    {
        ASSERT_TRUE(button);
        button->click();
        pump();
    }
    // Starts from the card and waits for the live screen.
    void startFromCard()
    {
        const int before = connectionCount();
        ASSERT_TRUE(card());
        card()->startButton()->click();
        ASSERT_TRUE(waitUntil([&] { return coordinator->state() == State::active; }));
        ASSERT_TRUE(waitUntil([&] { return connectionCount() > before && service.connections().last().config; }));
        pump();
    }

    MemorySecureStore store;
    std::unique_ptr<AuthSession> authSession;
    std::unique_ptr<AuthManager> authManager;
    SessionController controller;
    QStringList preferred{QStringLiteral("zh-Hans-CN")};
    std::unique_ptr<QWidget> window;
    SheetHost *host = nullptr;
    QPointer<MeetingPage> page;
    std::function<void()> playSignIn;
    int signInViewsBuilt = 0;
};

} // namespace meeting_pages_testing
