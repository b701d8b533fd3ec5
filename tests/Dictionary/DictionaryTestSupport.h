/*
 * Test fixture that wires a scratch AppState, whose user defaults live in a temporary directory,
 * to the fake backend and opens the dictionary page on it. Tests script the GET and PUT routes
 * first, then call openPage, which waits for the first load to end, and read the recorded requests
 * through puts and gets.
 */
#pragma once
// The dictionary page over a scratch AppState and the fake product backend on loopback.
#include "App/AppState.h"
#include "support/WiredAppState.h"
#include "Platform/UserDefaults.h"
#include "UI/Main/Pages/DictionaryPage.h"
#include "UI/Main/Pages/Dictionary/DictionaryModel.h"

#include "fakes/FakeProductBackend.h"
#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

namespace dictionary_testing {

using fakes::ScriptedResponse;
using testing_support::runSync;
using testing_support::waitUntil;
using namespace std::chrono_literals;

// The {"terms": [...]} body the backend answers with.
inline QJsonObject termsAnswer(const QStringList &terms)
{
    return QJsonObject{{QStringLiteral("terms"), QJsonArray::fromStringList(terms)}};
}

// For example numbered(3) gives term0, term1, term2.
inline QStringList numbered(int count, const QString &prefix = QStringLiteral("term"))
{
    QStringList terms;
    for (int i = 0; i < count; ++i)
        terms << prefix + QString::number(i);
    return terms;
}

// A PUT answer that stores what was sent.
inline fakes::FakeHttpServer::Handler echoSave(std::chrono::milliseconds delay = 0ms)
{
    return [delay](const fakes::RecordedRequest &request) {
        return ScriptedResponse::json(200, QJsonObject{{QStringLiteral("terms"), request.json().value(QStringLiteral("terms"))}})
            .after(delay);
    };
}

class DictionaryFixture : public ::testing::Test {
protected:
    // Set before any page opens, so the first load already asks for this user.
    void SetUp() override { state->setUserId(userId); }

    void answerLoad(const QStringList &terms, std::chrono::milliseconds delay = 0ms)
    {
        backend.route("GET", "/dictionary", ScriptedResponse::json(200, termsAnswer(terms)).after(delay));
    }

    // A shown page whose first load has ended.
    DictionaryPage &openPage()
    {
        page = std::make_unique<DictionaryPage>(*state);
        page->resize(900, 700);
        page->show();
        // EXPECT rather than ASSERT, since this function returns a reference.
        EXPECT_TRUE(waitUntil([&] { return page->model().loaded() && !page->model().loading(); }));
        return *page;
    }

    QList<fakes::RecordedRequest> puts() const { return backend.requestsTo("PUT", "/dictionary"); }
    QList<fakes::RecordedRequest> gets() const { return backend.requestsTo("GET", "/dictionary"); }

    // A space, &, / and a non-ASCII letter check that the id is encoded in the query and sent as
    // plain text in the body.
    const QString userId = QStringLiteral("user 1&x/é");
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    std::unique_ptr<AppState> state = std::make_unique<testing_support::WiredAppState>(defaults);
    fakes::FakeProductBackend backend;
    // Declared last, so it is destroyed before the backend and the state it uses.
    std::unique_ptr<DictionaryPage> page;
};

} // namespace dictionary_testing
