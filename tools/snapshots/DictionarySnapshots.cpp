// The dictionary page: loading, empty, a list with a long term, a failed load, a full list.
#include "snapshots/SnapshotKit.h"

#include "Network/DictionaryEndpoint.h"
#include "UI/Common/UiAnimation.h"
#include "UI/Main/Pages/DictionaryPage.h"
#include "Utilities/CancellableSleep.h"

#include <QCoreApplication>

#include <chrono>
#include <stop_token>

using namespace Snapshots;

namespace {

// When awaited, this gives back the list it was handed, with nothing to wait for.
QCoro::Task<QStringList> answerTerms(QStringList terms)
{
    co_return terms;
}

// The co_return makes this a coroutine, so the throw happens in its body rather than in a plain
// function call. The DictionaryEndpoint::Error carries 500 and the given message. The final line
// is never reached.
QCoro::Task<QStringList> failWith(QString message)
{
    throw DictionaryEndpoint::Error(500, message);
    co_return QStringList();
}

// Does not answer while the picture is taken: the page stays loading. Let go once the pictures
// are taken, so that nothing waits on it when the program ends.
std::stop_source &unanswered()
{
    // One static source serves every call, so a single request_stop releases every neverAnswer
    // that is waiting.
    static std::stop_source source;
    return source;
}

QCoro::Task<QStringList> neverAnswer()
{
    // The hour-long sleep ends early once the token is stopped, and the task then yields an empty
    // list.
    co_await sleepFor(std::chrono::hours(1), unanswered().get_token());
    co_return QStringList();
}

void renderDictionary(Context &context)
{
    const QString &scratch = context.scratch;
    // Each page gets a fresh scene with a user id set, and its backend is moved into the page. An
    // empty then is skipped rather than called.
    const auto page = [&](const QString &name, DictionaryModel::Backend backend, const std::function<void(DictionaryPage &)> &then = {}) {
        Scene scene = makeScene(scratch, name);
        scene.state->setUserId(QStringLiteral("snapshot-user"));
        DictionaryPage view(*scene.state, std::move(backend));
        context.show(name, &view, Frame::page, {}, {}, [&] {
            if (then)
                then(view);
        });
    };
    // The fetch ignores its string argument, and the list is captured by value, so each fetch
    // answers with its own copy.
    const auto terms = [](QStringList list) {
        DictionaryModel::Backend backend;
        backend.fetch = [list](QString) { return answerTerms(list); };
        return backend;
    };
    DictionaryModel::Backend loading;
    loading.fetch = [](QString) { return neverAnswer(); };
    page(QStringLiteral("dictionary-loading"), loading);
    page(QStringLiteral("dictionary-empty"), terms({}));
    // The fifth term is far too wide for a row. A draft is also typed in, so the input shows text
    // next to the list.
    page(QStringLiteral("dictionary-list"),
         terms({QStringLiteral("Talwen"), QStringLiteral("QCoro"), QStringLiteral("张三丰"), QStringLiteral("Kubernetes"),
                QStringLiteral("A rather long phrase that someone keeps in their dictionary to see how a row that is much "
                               "too wide for the card gets shortened in the middle of the line")}),
         [](DictionaryPage &view) { view.model().setDraft(QStringLiteral("GraphQL")); });
    DictionaryModel::Backend failing;
    failing.fetch = [](QString) { return failWith(QStringLiteral("boom")); };
    page(QStringLiteral("dictionary-error"), failing);
    DictionaryModel::Backend failingLong;
    failingLong.fetch = [](QString) { return failWith(LongText::error()); };
    page(QStringLiteral("dictionary-long-error"), failingLong);
    QStringList full;
    // Yields "term 1" through "term 200".
    for (int i = 1; i <= 200; ++i)
        full << QStringLiteral("term %1").arg(i);
    page(QStringLiteral("dictionary-full"), terms(full), [](DictionaryPage &view) { view.model().setDraft(QStringLiteral("one more")); });
    // The stop has to come after every page has been shown. The settle that follows lets the
    // released coroutines finish.
    unanswered().request_stop();
    settle();
}

void renderGroup(Context &context)
{
    // Animation stays frozen only while the dictionary pictures are taken.
    UiAnimation::setFrozen(true);
    renderDictionary(context);
    UiAnimation::setFrozen(false);
}

} // namespace

// Ties renderGroup to the group name "dictionary".
TALWEN_SNAPSHOT_GROUP("dictionary", renderGroup);
