/*
 * Gives the AI call page tests a shared fixture and task builders. PageTest::SetUp makes a
 * temporary folder, freezes UI animation, and builds an app state and a task store over separate
 * JSON settings files in that folder, with the store's clock reading the fixture's `now`. A test
 * then calls build() to make the page over that store, changes tasks through `store`, calls
 * settle() so queued work runs, and reads back what was saved with stored(). TearDown deletes the
 * page and its pending deletions before the store and app state it was given, then unfreezes
 * animation.
 */
#pragma once
// The AI call page over a real task store in temporary settings, its clock in the test's hand, the
// call backend played on loopback, and a chat pane that counts how often it is built.
#include "App/AppState.h"
#include "support/WiredAppState.h"
#include "Calls/QtPrinters.h"
#include "Core/OutboundTaskStore.h"
#include "Platform/UserDefaults.h"
#include "UI/Common/UiAnimation.h"
#include "UI/Main/Pages/AIOutboundPage.h"
#include "fakes/FakeCallBackend.h"
#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <memory>

namespace ai_call_page {

using Status = OutboundTask::Status;
using testing_support::waitUntil;

// Every task time in these tests is an offset from this one fixed moment, so derived texts never
// depend on the wall clock.
inline const ReferenceDate kNow = ReferenceDate::fromSecondsSinceReferenceDate(794543400.0); // 2026-03-07 10:30 +08

// Each call gets a fresh UUID, so several tasks can be added to one store; the task was created
// 3600 s before kNow, and its plan sets target, objective and language "de", which tests overwrite
// or reset as needed.
inline OutboundTask makeTask(const QString &title, Status status)
{
    OutboundTask task;
    task.id = QUuid::createUuid();
    task.title = title;
    task.phoneNumber = QStringLiteral("+86 138 0000 0000");
    task.status = status;
    task.createdAt = kNow.addingSeconds(-3600);
    OutboundPlan plan;
    plan.target = QStringLiteral("Dr. Weber's practice");
    plan.objective = QStringLiteral("Book a check-up");
    plan.language = QStringLiteral("de");
    task.plan = plan;
    return task;
}

// The translation is absent unless given; every turn is stamped at kNow.
inline OutboundTask::Turn turn(OutboundTask::Speaker speaker, const QString &text,
                               std::optional<QString> translation = std::nullopt)
{
    OutboundTask::Turn t;
    t.speaker = speaker;
    t.text = text;
    t.textTranslated = std::move(translation);
    t.at = kNow;
    return t;
}

inline void flushDeletes()
{
    // With a null receiver this delivers the deleteLater() requests of all objects now, with no
    // event loop running.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class PageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        UiAnimation::setFrozen(true);
        m_stateDefaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("state.json")));
        appState = std::make_unique<testing_support::WiredAppState>(*m_stateDefaults);
        defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("defaults.json")));
        OutboundTaskStore::Environment environment;
        environment.now = [this] { return now; };
        environment.sweepInterval = std::chrono::hours(1);
        environment.asideFolder = m_dir.filePath(QStringLiteral("aside"));
        environment.makeSocket = {}; // running calls are not watched here
        store = std::make_unique<OutboundTaskStore>(*defaults, environment);
    }

    void TearDown() override
    {
        // The page holds raw references to the store and app state, so it must go first; if it
        // already deleted itself the QPointer is null and this delete does nothing.
        delete page.data();
        // Widgets the page scheduled with deleteLater() are destroyed here too, still before the
        // store and app state are reset.
        flushDeletes();
        store.reset();
        appState.reset();
        UiAnimation::setFrozen(false);
    }

    // Shown as a window of its own unless the test puts it into one.
    AIOutboundPage &build(bool show = true)
    {
        AIOutboundPage::Environment environment;
        environment.store = store.get();
        environment.now = [this] { return now; };
        // The factory ignores its store and state arguments; panes are named "chat-1", "chat-2"…
        // so a test can tell a rebuilt pane from the same one.
        environment.makeChat = [this](OutboundTaskStore &, AppState &, QWidget *parent) {
            ++chatsBuilt;
            auto *chat = new QWidget(parent);
            chat->setObjectName(QStringLiteral("chat-") + QString::number(chatsBuilt));
            return chat;
        };
        page = new AIOutboundPage(*appState, environment);
        // A fixed size keeps layout results the same in every test.
        page->resize(1180, 712);
        if (show)
            page->show();
        return *page;
    }

    // Lets deferred clicks, the coalesced refresh they cause and pending deletions run.
    void settle()
    {
        // Work posted while the first round runs gets a round of its own in the second.
        for (int round = 0; round < 2; ++round) {
            QCoreApplication::processEvents();
            flushDeletes();
        }
    }

    // What the store wrote to "outboundTasks_v1".
    QList<OutboundTask> stored() const
    {
        const auto data = defaults->dataValue(OutboundTaskStore::kDefaultsKey);
        if (!data)
            return {};
        // A missing key, unreadable JSON and a list that fails to parse all give an empty list.
        return OutboundTask::listFromJson(QJsonDocument::fromJson(*data).array()).value_or(QList<OutboundTask>());
    }

    // Members are destroyed in reverse order, so this folder, and the settings files in it,
    // outlive everything declared below.
    QTemporaryDir m_dir;
    // Declared before the store and app state, so the fake backend is still there while they shut
    // down.
    fakes::FakeCallBackend backend;
    std::unique_ptr<UserDefaults> m_stateDefaults;
    std::unique_ptr<AppState> appState;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<OutboundTaskStore> store;
    QPointer<AIOutboundPage> page;
    ReferenceDate now = kNow;
    int chatsBuilt = 0;
};

} // namespace ai_call_page
