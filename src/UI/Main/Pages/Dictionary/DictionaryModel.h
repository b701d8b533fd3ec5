#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <optional>

class AppState;

// The user's vocabulary list as the dictionary page holds it, and the requests that keep it on
// the backend. Every save sends the whole list as the new content of the user's dictionary, so a
// change is accepted only while the page holds a list the backend sent for the current user id:
// after a load for that id succeeded, never while a load or a save runs, one save at a time. A
// change of the user id reloads before anything can be saved again. Requests outlive the model:
// a save or load started before it goes completes on the network, and its answer is dropped.
// Main thread only.
class DictionaryModel final : public QObject {
    Q_OBJECT
public:
    static constexpr int limit = 200;

    // The two requests; by default the backend's dictionary endpoint.
    struct Backend {
        std::function<QCoro::Task<QStringList>(QString userId)> fetch;
        std::function<QCoro::Task<QStringList>(QString userId, QStringList terms)> save;
    };

    explicit DictionaryModel(AppState &appState, Backend backend = {}, QObject *parent = nullptr);
    ~DictionaryModel() override;

    QStringList terms() const { return m_terms; }
    QString draft() const { return m_draft; }
    void setDraft(const QString &draft);
    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    bool loaded() const { return m_loaded; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }

    // Whether the list shown is the backend's list for the current user id.
    bool holdsCurrentList() const;
    // The add button and Return: a new, non-blank term, room left, and a list that may be changed.
    bool canAdd() const;
    // The delete buttons.
    bool canDelete() const;

    // The page came into view: loads unless a load already ran.
    void appear();
    // The controls: start the operation and return at once (the operation checks its guard).
    void startLoad();
    void startAdd();
    void startDelete(int index);

    QCoro::Task<> loadFromServer();
    QCoro::Task<> addCurrent();
    QCoro::Task<> deleteAt(int index);

Q_SIGNALS:
    void termsChanged();
    void draftChanged();
    void loadingChanged();
    void savingChanged();
    void loadedChanged();
    void errorMessageChanged();

private:
    QCoro::Task<> persist(QStringList terms, std::function<void()> rollback);
    void setTerms(const QStringList &terms);
    void setLoading(bool value);
    void setSaving(bool value);
    void setLoaded(bool value);
    void setErrorMessage(const std::optional<QString> &value);
    void userChanged();

    AppState &m_appState;
    Backend m_backend;
    QStringList m_terms;
    QString m_draft;
    bool m_loading = false;
    bool m_saving = false;
    bool m_loaded = false;
    bool m_appeared = false;
    std::optional<QString> m_errorMessage;
    // The user id whose stored list m_terms is; none until a load succeeds.
    std::optional<QString> m_listUser;
    // Only the answer of the newest load is taken.
    quint64 m_loadGeneration = 0;
};
