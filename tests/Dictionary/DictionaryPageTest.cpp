// The dictionary page against the fake backend: loading, adding, deleting, undoing a refused save,
// the 200-term limit, and the guards that keep a save from replacing the stored list with one the
// page never received.
#include "DictionaryTestSupport.h"

#include "UI/Main/Pages/Dictionary/DictionaryPresentation.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

using namespace dictionary_testing;

// Focuses and clears the field before typing, so each call replaces any earlier draft; the keys go
// through the widget as real typing would.
void type(DictionaryPage &page, const QString &text)
{
    page.inputField()->setFocus();
    page.inputField()->clear();
    QTest::keyClicks(page.inputField(), text);
}

void pressReturn(DictionaryPage &page)
{
    QTest::keyClick(page.inputField(), Qt::Key_Return);
}

// Reads each row's term label in row order, so tests check what the screen shows rather than the
// model's terms.
QStringList shownTerms(const DictionaryPage &page)
{
    QStringList terms;
    for (int i = 0; i < page.rows().size(); ++i)
        terms << page.termLabel(i)->text();
    return terms;
}

TEST_F(DictionaryFixture, LoadsTheUsersListAndAddsATrimmedTermTakingTheStoredListBack)
{
    answerLoad({QStringLiteral("Talwen"), QStringLiteral("QCoro")});
    // The backend stores in an order of its own: its list wins.
    backend.route("PUT", "/dictionary", ScriptedResponse::json(200, termsAnswer({QStringLiteral("Apple"), QStringLiteral("Talwen"),
                                                                                  QStringLiteral("QCoro")})));
    DictionaryPage &view = openPage();
    ASSERT_EQ(gets().size(), 1);
    // The user id goes into the query percent-encoded: space becomes %20, & %26, / %2F and é its
    // two UTF-8 bytes %C3%A9, so the id cannot split into extra parameters.
    EXPECT_EQ(gets()[0].target, "/dictionary?userId=user%201%26x%2F%C3%A9");
    EXPECT_EQ(shownTerms(view), (QStringList{QStringLiteral("Talwen"), QStringLiteral("QCoro")}));
    // Either check passes, so the test does not depend on how the empty state is kept out of view.
    EXPECT_TRUE(view.emptyState()->isHidden() || !view.emptyState()->isVisible());
    EXPECT_EQ(view.counterLabel()->text(), QStringLiteral("2 / 200 terms"));

    // The widget now showing "Talwen"; after the backend's reorder it should sit at index 1.
    QWidget *firstRow = view.rows().at(0);
    // The spaces around the term must be trimmed before it is shown and sent.
    type(view, QStringLiteral(" Apple "));
    EXPECT_TRUE(view.addButton()->isEnabled());
    pressReturn(view);
    // Shown at once, the field cleared, before the answer.
    EXPECT_EQ(shownTerms(view), (QStringList{QStringLiteral("Talwen"), QStringLiteral("QCoro"), QStringLiteral("Apple")}));
    EXPECT_TRUE(view.inputField()->text().isEmpty());
    // Both conditions: the PUT can be recorded before the page has taken in its answer.
    ASSERT_TRUE(waitUntil([&] { return !view.model().saving() && puts().size() == 1; }));

    const fakes::RecordedRequest put = puts().at(0);
    EXPECT_EQ(put.header("Content-Type"), "application/json");
    // The body holds the user id as plain text and the terms in the page's own order, the trimmed
    // term last.
    EXPECT_EQ(put.json(), QJsonDocument::fromJson(R"({"userId":"user 1&x/é","terms":["Talwen","QCoro","Apple"]})").object());
    // Once the answer arrives the backend's order wins: Apple moves from last to first.
    EXPECT_EQ(shownTerms(view), (QStringList{QStringLiteral("Apple"), QStringLiteral("Talwen"), QStringLiteral("QCoro")}));
    // Rows are kept, not rebuilt.
    EXPECT_EQ(view.rows().at(1), firstRow);
    EXPECT_FALSE(view.errorBanner()->isVisible());
}

// One delete button per row, each named by the term it removes, also after the list reorders.
TEST_F(DictionaryFixture, EachDeleteButtonIsNamedByItsTerm)
{
    answerLoad({QStringLiteral("Talwen"), QStringLiteral("QCoro")});
    backend.route("PUT", "/dictionary", ScriptedResponse::json(200, termsAnswer({QStringLiteral("Apple"), QStringLiteral("Talwen"),
                                                                                  QStringLiteral("QCoro")})));
    DictionaryPage &view = openPage();
    // Reads each delete button's accessible name, the text a screen reader speaks, in row order.
    const auto names = [&] {
        QStringList seen;
        for (int i = 0; i < view.rows().size(); ++i)
            seen << QAccessible::queryAccessibleInterface(view.deleteButton(i))->text(QAccessible::Name);
        return seen;
    };
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Delete “Talwen”"), QStringLiteral("Delete “QCoro”")}));
    type(view, QStringLiteral("Apple"));
    pressReturn(view);
    ASSERT_TRUE(waitUntil([&] { return !view.model().saving() && puts().size() == 1; }));
    // After the reorder each button still names the term in its own row.
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Delete “Apple”"), QStringLiteral("Delete “Talwen”"),
                                    QStringLiteral("Delete “QCoro”")}));
    EXPECT_EQ(DictionaryPresentation::deleteButtonName(QStringLiteral("50%")), QStringLiteral("Delete “50%”"))
        << "a term is never read as a format";
}

TEST_F(DictionaryFixture, ARefusedSaveOfAnAddShowsTheServersTextAndPutsTheTypedTextBack)
{
    answerLoad({QStringLiteral("Talwen")});
    // A 500 whose body carries an error text for the banner.
    backend.route("PUT", "/dictionary", ScriptedResponse::json(500, QJsonObject{{QStringLiteral("error"), QStringLiteral("boom")}}));
    DictionaryPage &view = openPage();

    type(view, QStringLiteral(" Apple "));
    // The button takes the same path as Return.
    view.addButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !view.model().saving() && puts().size() == 1; }));

    // The row shown before the answer is taken back, leaving the loaded list.
    EXPECT_EQ(shownTerms(view), QStringList{QStringLiteral("Talwen")});
    // The draft returns exactly as typed, spaces included, not the trimmed term that was sent.
    EXPECT_EQ(view.inputField()->text(), QStringLiteral(" Apple "));
    ASSERT_TRUE(view.errorBanner()->isVisible());
    const QString banner = view.errorLabel()->text();
    EXPECT_TRUE(banner.contains(QStringLiteral("boom"))) << banner.toStdString();
    // The banner shows the server's text but neither the request URL nor the query with the user
    // id.
    EXPECT_FALSE(banner.contains(QStringLiteral("http")));
    EXPECT_FALSE(banner.contains(QStringLiteral("userId=")));
    // Plain text, so markup in a server message shows as characters instead of being rendered.
    EXPECT_EQ(view.errorLabel()->textFormat(), Qt::PlainText);

    // Retry reloads; it never repeats the save. The banner goes when the load starts.
    view.retryButton()->click();
    EXPECT_FALSE(view.errorBanner()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return gets().size() == 2 && !view.model().loading(); }));
    EXPECT_EQ(puts().size(), 1);
}

TEST_F(DictionaryFixture, ARefusedDeleteRestoresTheWholeList)
{
    const QStringList stored{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    answerLoad(stored);
    // A 503 with an empty body, delayed 100 ms so the page can be checked while the save is out.
    backend.route("PUT", "/dictionary", ScriptedResponse::json(503, QJsonObject{}).after(100ms));
    DictionaryPage &view = openPage();

    // The middle row goes at once, before any answer.
    view.deleteButton(1)->click();
    EXPECT_EQ(shownTerms(view), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    // No delete or add while the save runs.
    EXPECT_FALSE(view.deleteButton(0)->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !view.model().saving(); }));
    // The PUT carries the whole remaining list, not just the removed term.
    EXPECT_EQ(puts().at(0).json().value(QStringLiteral("terms")).toArray(), QJsonArray::fromStringList({"a", "c"}));
    // After the refusal all three rows return in their first order.
    EXPECT_EQ(shownTerms(view), stored);
    // With no error text in the body, the banner names the status code.
    EXPECT_TRUE(view.errorLabel()->text().contains(QStringLiteral("HTTP 503")));
    EXPECT_TRUE(view.deleteButton(0)->isEnabled());
}

TEST_F(DictionaryFixture, DeletingTheOnlyTermShowsTheEmptyStateAtOnce)
{
    answerLoad({QStringLiteral("solo")});
    // The echo is delayed 100 ms, so the checks below run while the save is out.
    backend.route("PUT", "/dictionary", echoSave(100ms));
    DictionaryPage &view = openPage();
    view.deleteButton(0)->click();
    EXPECT_TRUE(view.rows().isEmpty());
    EXPECT_TRUE(view.emptyState()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !view.model().saving(); }));
    // The echoed empty list keeps the empty state.
    EXPECT_TRUE(view.emptyState()->isVisible());
}

TEST_F(DictionaryFixture, AtTheLimitAddingStopsAndLongerStoredListsShowWhole)
{
    // 199 terms, so one add reaches the limit of 200 exactly.
    answerLoad(numbered(199));
    backend.route("PUT", "/dictionary", echoSave());
    DictionaryPage &view = openPage();

    type(view, QStringLiteral("one more"));
    pressReturn(view);
    // Two hundred rows on a shadowed card take seconds to lay out and paint on a loaded machine.
    ASSERT_TRUE(waitUntil([&] { return puts().size() == 1 && !view.model().saving(); }, 20s));
    EXPECT_EQ(view.rows().size(), 200);
    EXPECT_EQ(view.counterLabel()->text(), QStringLiteral("200 / 200 terms"));

    type(view, QStringLiteral("too many"));
    // At 200 the button is off even for a new, non-empty draft.
    EXPECT_FALSE(view.addButton()->isEnabled());
    pressReturn(view);
    // The short wait gives any PUT started by this Return time to be recorded.
    QTest::qWait(50);
    EXPECT_EQ(puts().size(), 1);
    // A refused add leaves the draft in the field.
    EXPECT_EQ(view.inputField()->text(), QStringLiteral("too many"));

    // A backend list over the limit is shown whole; deleting stays possible, adding does not.
    answerLoad(numbered(230));
    // Reloads through the model directly, without the retry button.
    view.model().startLoad();
    ASSERT_TRUE(waitUntil([&] { return view.rows().size() == 230 && !view.model().loading(); }, 20s));
    // The counter shows the real count over the limit instead of capping it.
    EXPECT_EQ(view.counterLabel()->text(), QStringLiteral("230 / 200 terms"));
    EXPECT_FALSE(view.model().canAdd());
    EXPECT_TRUE(view.deleteButton(0)->isEnabled());
}

TEST_F(DictionaryFixture, AFailedFirstLoadShowsTheEmptyStateAndTheBannerAndBlocksEveryChange)
{
    // The first GET fails, so the page never receives a stored list.
    backend.route("GET", "/dictionary", ScriptedResponse::json(500, QJsonObject{{QStringLiteral("error"), QStringLiteral("db down")}}));
    backend.route("PUT", "/dictionary", echoSave());
    DictionaryPage &view = openPage();
    EXPECT_TRUE(view.emptyState()->isVisible());
    EXPECT_TRUE(view.errorLabel()->text().contains(QStringLiteral("db down")));

    // One Return here would replace the whole stored list with this one term.
    type(view, QStringLiteral("Apple"));
    // Add is off because no list arrived, though the draft is new and the count is zero.
    EXPECT_FALSE(view.addButton()->isEnabled());
    pressReturn(view);
    QTest::qWait(50);
    EXPECT_TRUE(puts().isEmpty());
    EXPECT_TRUE(view.rows().isEmpty());

    // Retry shows the loading row while the list is empty, then the list; adding works again.
    answerLoad({QStringLiteral("kept")}, 100ms);
    view.retryButton()->click();
    EXPECT_TRUE(view.loadingRow()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !view.model().loading(); }));
    EXPECT_EQ(shownTerms(view), QStringList{QStringLiteral("kept")});
    // No typing: "Apple" is still the draft, so this Return adds it to the loaded list.
    pressReturn(view);
    ASSERT_TRUE(waitUntil([&] { return puts().size() == 1 && !view.model().saving(); }));
    // The loaded term comes first, then the new one, not "Apple" alone.
    EXPECT_EQ(puts().at(0).json().value(QStringLiteral("terms")).toArray(), QJsonArray::fromStringList({"kept", "Apple"}));
}

TEST_F(DictionaryFixture, NothingChangesWhileALoadOrASaveRunsAndSavesNeverOverlap)
{
    answerLoad({QStringLiteral("a")});
    // The PUT handler raises inFlight for each request and keeps the highest value in
    // mostInFlight.
    int inFlight = 0;
    int mostInFlight = 0;
    backend.route("PUT", "/dictionary", [&](const fakes::RecordedRequest &request) {
        mostInFlight = std::max(mostInFlight, ++inFlight);
        return ScriptedResponse::json(200, QJsonObject{{QStringLiteral("terms"), request.json().value(QStringLiteral("terms"))}})
            .after(150ms);
    });
    QObject::connect(&backend, &fakes::FakeHttpServer::requestReceived, [](const fakes::RecordedRequest &) {});
    DictionaryPage &view = openPage();

    // A reload runs: Return does nothing, and the rows stay on screen.
    answerLoad({QStringLiteral("a")}, 150ms);
    view.model().startLoad();
    type(view, QStringLiteral("b"));
    pressReturn(view);
    view.deleteButton(0)->click();
    EXPECT_EQ(shownTerms(view), QStringList{QStringLiteral("a")});
    ASSERT_TRUE(waitUntil([&] { return !view.model().loading(); }));
    // Neither the Return nor the delete during the load sent a PUT.
    EXPECT_TRUE(puts().isEmpty());

    // A save runs: a second Return, a delete and a direct call all do nothing.
    pressReturn(view);
    // The new term is in the model's terms as soon as the save starts.
    ASSERT_EQ(view.model().terms(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    type(view, QStringLiteral("c"));
    pressReturn(view);
    view.model().startAdd();
    // Direct model calls are refused too, not only the widget paths.
    view.model().startDelete(0);
    ASSERT_TRUE(waitUntil([&] { return !view.model().saving(); }));
    inFlight = 0;
    EXPECT_EQ(puts().size(), 1);
    // Only one PUT reached the handler, so no second save ran beside it.
    EXPECT_EQ(mostInFlight, 1);
    EXPECT_EQ(view.model().terms(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // The draft "c" stays because its add was refused.
    EXPECT_EQ(view.inputField()->text(), QStringLiteral("c"));
}

TEST_F(DictionaryFixture, AChangeOfUserIdReloadsBeforeAnySave)
{
    // A query naming "second" gets "theirs" after 150 ms; any other gets "mine" at once.
    backend.route("GET", "/dictionary", [](const fakes::RecordedRequest &request) {
        const bool second = request.query.contains("second");
        return ScriptedResponse::json(200, termsAnswer({second ? QStringLiteral("theirs") : QStringLiteral("mine")}))
            .after(second ? 150ms : 0ms);
    });
    backend.route("PUT", "/dictionary", echoSave());
    DictionaryPage &view = openPage();
    ASSERT_EQ(shownTerms(view), QStringList{QStringLiteral("mine")});

    // Starts a reload for the new user; the add and delete below fall inside its 150 ms.
    state->setUserId(QStringLiteral("second"));
    type(view, QStringLiteral("Apple"));
    pressReturn(view);
    view.deleteButton(0)->click();
    ASSERT_TRUE(waitUntil([&] { return gets().size() == 2 && !view.model().loading(); }));
    EXPECT_TRUE(puts().isEmpty());
    EXPECT_EQ(shownTerms(view), QStringList{QStringLiteral("theirs")});

    // "Apple" is still the draft, so this Return adds it to the new user's list.
    pressReturn(view);
    ASSERT_TRUE(waitUntil([&] { return puts().size() == 1 && !view.model().saving(); }));
    // The save carries the new user id and only that user's terms.
    EXPECT_EQ(puts().at(0).json(), QJsonDocument::fromJson(R"({"userId":"second","terms":["theirs","Apple"]})").object());
}

TEST_F(DictionaryFixture, AnAnswerForTheOldUserArrivingAfterTheChangeIsDropped)
{
    answerLoad({QStringLiteral("mine")});
    // The echo comes 150 ms late, so the user changes while the first user's save is out.
    backend.route("PUT", "/dictionary", echoSave(150ms));
    DictionaryPage &view = openPage();
    type(view, QStringLiteral("new"));
    pressReturn(view);
    answerLoad({QStringLiteral("theirs")});
    state->setUserId(QStringLiteral("second"));
    ASSERT_TRUE(waitUntil([&] { return !view.model().saving() && !view.model().loading() && gets().size() == 2; }));
    // The late echo of the old user's list does not replace the new user's loaded list.
    EXPECT_EQ(shownTerms(view), QStringList{QStringLiteral("theirs")});
    EXPECT_TRUE(view.model().holdsCurrentList());
}

TEST_F(DictionaryFixture, ASaveOrALoadStartedByAPageThatGoesAwayStillCompletes)
{
    answerLoad({QStringLiteral("a")});
    backend.route("PUT", "/dictionary", echoSave(100ms));
    DictionaryPage &view = openPage();
    type(view, QStringLiteral("b"));
    pressReturn(view);
    // Destroys the page while its PUT waits 100 ms for an answer.
    page.reset();
    ASSERT_TRUE(waitUntil([&] { return puts().size() == 1; }));
    QTest::qWait(150); // the answer reaches the dead page's coroutine

    answerLoad({QStringLiteral("a")}, 100ms);
    // A new page starts a load that answers after 100 ms and is destroyed at once below.
    page = std::make_unique<DictionaryPage>(*state);
    page->show();
    page.reset();
    ASSERT_TRUE(waitUntil([&] { return gets().size() == 2; }));
    QTest::qWait(150);
}

TEST(DictionaryPresentation, TermsCompareUnderCanonicalEquivalenceWithCaseKept)
{
    // Composed é versus e with a combining acute accent, canonically equivalent forms of one text.
    const QString composed = QStringLiteral("caf\u00E9");
    const QString decomposed = QStringLiteral("cafe\u0301");
    struct Row {
        QStringList terms;
        QString candidate;
        bool contained;
    } rows[] = {
        {{decomposed}, composed, true},
        {{composed}, decomposed, true},
        {{QStringLiteral("apple")}, QStringLiteral("Apple"), false},
        {{QStringLiteral("Apple")}, QStringLiteral("Apple"), true},
        {{QStringLiteral("\uFF21")}, QStringLiteral("A"), false}, // compatibility forms stay apart
        {{}, QStringLiteral("x"), false},
    };
    // containsTerm matches forms that normalize alike, keeps case apart, and finds nothing in an
    // empty list.
    for (const Row &row : rows)
        EXPECT_EQ(DictionaryPresentation::containsTerm(row.terms, row.candidate), row.contained)
            << row.candidate.toStdString();

    // Any whitespace is cut at both ends; the inner space stays.
    EXPECT_EQ(DictionaryPresentation::trimmedTerm(QStringLiteral(" \n\t Apple pie \r\n")), QStringLiteral("Apple pie"));
    EXPECT_TRUE(DictionaryPresentation::trimmedTerm(QStringLiteral(" \n \t")).isEmpty());

    using S = DictionaryPresentation::ListState;
    // Loading shows only with no terms; with terms the list stays up during a load, as the reload
    // checks expect.
    EXPECT_EQ(DictionaryPresentation::listState(true, 0), S::loading);
    EXPECT_EQ(DictionaryPresentation::listState(false, 0), S::empty);
    EXPECT_EQ(DictionaryPresentation::listState(true, 3), S::list);
    EXPECT_EQ(DictionaryPresentation::listState(false, 3), S::list);
}

TEST_F(DictionaryFixture, TheAddButtonFollowsTheDraft)
{
    // The stored café is decomposed, so the composed draft below counts as a duplicate.
    answerLoad({QStringLiteral("cafe\u0301"), QStringLiteral("apple")});
    DictionaryPage &view = openPage();
    struct Row {
        QString typed;
        bool enabled;
    } rows[] = {
        {QStringLiteral("   "), false},
        {QStringLiteral("\n\n"), false},
        {QStringLiteral("caf\u00E9"), false},
        {QStringLiteral("  apple "), false},
        {QStringLiteral("Apple"), true},
        {QStringLiteral(" new term "), true},
    };
    for (const Row &row : rows) {
        // Sets the draft on the model; the button follows without typing.
        view.model().setDraft(row.typed);
        EXPECT_EQ(view.addButton()->isEnabled(), row.enabled) << row.typed.toStdString();
    }
    view.model().setDraft(QStringLiteral("  "));
    // A draft of spaces trims to nothing, so startAdd adds no term and sends no PUT.
    view.model().startAdd();
    EXPECT_EQ(view.model().terms().size(), 2);
    EXPECT_TRUE(puts().isEmpty());
}

} // namespace
