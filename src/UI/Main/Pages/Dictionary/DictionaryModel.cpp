/*
 * Keeps the dictionary page's term list in step with the backend through two injectable requests,
 * fetch and save. appear and the start* methods launch coroutines without awaiting them.
 * loadFromServer fills m_terms and records which user id they came from. addCurrent and deleteAt
 * change the list on screen at once and pass the whole new list to persist, which then either
 * takes the server's answer or runs a rollback. canAdd and canDelete read the loading, saving and
 * list-owner state these coroutines set, and each setter emits its signal only when the value
 * differs.
 */
#include "UI/Main/Pages/Dictionary/DictionaryModel.h"

#include "App/AppState.h"
#include "Network/DictionaryEndpoint.h"
#include "UI/Main/Pages/Dictionary/DictionaryPresentation.h"

#include <QPointer>

#include <utility>

namespace P = DictionaryPresentation;

DictionaryModel::DictionaryModel(AppState &appState, Backend backend, QObject *parent)
    : QObject(parent), m_appState(appState), m_backend(std::move(backend))
{
    // An empty function in the given Backend falls back to the endpoint, so a test can replace
    // either request on its own.
    if (!m_backend.fetch)
        m_backend.fetch = [](QString userId) { return DictionaryEndpoint::fetch(std::move(userId)); };
    if (!m_backend.save)
        m_backend.save = [](QString userId, QStringList terms) {
            return DictionaryEndpoint::save(std::move(userId), std::move(terms));
        };
    connect(&appState, &AppState::userIdChanged, this, &DictionaryModel::userChanged);
}

DictionaryModel::~DictionaryModel() = default;

void DictionaryModel::setDraft(const QString &draft)
{
    if (draft == m_draft)
        return;
    m_draft = draft;
    Q_EMIT draftChanged();
}

bool DictionaryModel::holdsCurrentList() const
{
    // False before any successful load and after the user id changes, until a load for the new id
    // succeeds.
    return m_listUser && *m_listUser == m_appState.userKey();
}

bool DictionaryModel::canAdd() const
{
    const QString term = P::trimmedTerm(m_draft);
    // The duplicate check runs on the trimmed text under NFC. With 200 terms held, even a new word
    // is refused, and no add runs during a load or a save.
    return !term.isEmpty() && m_terms.size() < limit && !P::containsTerm(m_terms, term) && canDelete();
}

bool DictionaryModel::canDelete() const
{
    return !m_saving && !m_loading && holdsCurrentList();
}

void DictionaryModel::appear()
{
    // Recorded so that a later change of user id knows the page has been seen and must reload.
    m_appeared = true;
    // After a load finishes, failed or not, m_loaded stays true, so further loads come only from
    // Retry or an id change.
    if (!m_loaded && !m_loading)
        startLoad();
}

void DictionaryModel::startLoad()
{
    // Fire and forget: the coroutine catches its own failures.
    loadFromServer();
}

void DictionaryModel::startAdd()
{
    addCurrent();
}

void DictionaryModel::startDelete(int index)
{
    deleteAt(index);
}

void DictionaryModel::userChanged()
{
    // The list on screen belongs to the previous id: nothing may be saved from it, and the new
    // id's list is fetched at once if the page has shown a list at all.
    if (m_appeared)
        startLoad();
    else
        Q_EMIT termsChanged(); // the guards changed
}

QCoro::Task<> DictionaryModel::loadFromServer()
{
    QPointer<DictionaryModel> self(this);
    // Each load takes a new number. If loads 3 and 4 both run, only 4's answer passes the check
    // below.
    const quint64 generation = ++m_loadGeneration;
    // The id and the request are copied before suspending, so the answer stays tied to the user it
    // was asked for.
    const QString userId = m_appState.userKey();
    auto fetch = m_backend.fetch;
    setLoading(true);
    setErrorMessage(std::nullopt);

    std::optional<QStringList> fetched;
    std::exception_ptr failure;
    try {
        fetched = co_await fetch(userId);
    } catch (...) {
        failure = std::current_exception();
    }
    // A dropped answer leaves the loading flag as the newer load set it.
    if (!self || generation != m_loadGeneration)
        co_return;
    if (fetched) {
        m_listUser = userId;
        setTerms(*fetched);
    } else {
        // On failure the earlier terms and m_listUser stay, so the list is savable only if it
        // already belonged to this id.
        setErrorMessage(P::fetchErrorText(failure));
    }
    setLoading(false);
    setLoaded(true);
}

QCoro::Task<> DictionaryModel::addCurrent()
{
    if (!canAdd())
        co_return;
    // The untrimmed draft is kept so that a failed save restores the text exactly as typed.
    const QString kept = m_draft;
    QStringList updated = m_terms;
    updated.append(P::trimmedTerm(m_draft));
    setTerms(updated);
    setDraft(QString());
    QPointer<DictionaryModel> self(this);
    // Named, not a temporary inside the co_await expression (g++ 12 would destroy it twice).
    std::function<void()> rollback = [self, updated, kept] {
        if (!self)
            return;
        // The rollback drops the last element of the list it appended to, then puts the draft
        // back.
        self->setTerms(updated.mid(0, updated.size() - 1));
        self->setDraft(kept);
    };
    co_await persist(updated, rollback);
}

QCoro::Task<> DictionaryModel::deleteAt(int index)
{
    if (!canDelete() || index < 0 || index >= m_terms.size())
        co_return;
    // A failed delete restores the whole earlier list, with the term at its old place.
    const QStringList kept = m_terms;
    QStringList updated = m_terms;
    updated.removeAt(index);
    setTerms(updated);
    QPointer<DictionaryModel> self(this);
    std::function<void()> rollback = [self, kept] {
        if (self)
            self->setTerms(kept);
    };
    co_await persist(updated, rollback);
}

QCoro::Task<> DictionaryModel::persist(QStringList terms, std::function<void()> rollback)
{
    QPointer<DictionaryModel> self(this);
    // Read before the save goes out, then compared after it returns with both m_listUser and the
    // current id.
    const QString userId = m_appState.userKey();
    auto save = m_backend.save;
    setSaving(true);
    setErrorMessage(std::nullopt);

    std::optional<QStringList> stored;
    std::exception_ptr failure;
    try {
        stored = co_await save(userId, terms);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (m_listUser != userId || userId != m_appState.userKey()) {
        // The id changed meanwhile: this answer is about another user's list, which the page no
        // longer shows. The reload started by the change brings the new one.
        setSaving(false);
        co_return;
    }
    if (stored) {
        // The backend's returned list replaces the optimistic one.
        setTerms(*stored);
    } else {
        setErrorMessage(P::saveErrorText(failure));
        // Restores the list shown before the change. The banner keeps the error until the next
        // load or save clears it.
        rollback();
    }
    setSaving(false);
}

void DictionaryModel::setTerms(const QStringList &terms)
{
    // Unchanged lists emit nothing, so the page rebuilds rows only when the terms differ.
    if (terms == m_terms)
        return;
    m_terms = terms;
    Q_EMIT termsChanged();
}

void DictionaryModel::setLoading(bool value)
{
    if (value == m_loading)
        return;
    m_loading = value;
    Q_EMIT loadingChanged();
}

void DictionaryModel::setSaving(bool value)
{
    if (value == m_saving)
        return;
    m_saving = value;
    Q_EMIT savingChanged();
}

void DictionaryModel::setLoaded(bool value)
{
    if (value == m_loaded)
        return;
    m_loaded = value;
    Q_EMIT loadedChanged();
}

void DictionaryModel::setErrorMessage(const std::optional<QString> &value)
{
    if (value == m_errorMessage)
        return;
    m_errorMessage = value;
    Q_EMIT errorMessageChanged();
}
