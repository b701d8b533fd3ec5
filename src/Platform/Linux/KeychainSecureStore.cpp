#include "Platform/Linux/KeychainSecureStore.h"

#include <QThread>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <future>

namespace {
struct Outcome {
    bool ok = false;
    QByteArray data;
};
} // namespace

// QtKeychain keeps one job queue per process, bound to the thread that first used it: every store
// shares one keychain thread, which lives until the process ends.
class KeychainThread {
public:
    static KeychainThread &instance()
    {
        static auto *thread = new KeychainThread;
        return *thread;
    }
    QObject *context() const { return m_context; }

private:
    KeychainThread()
    {
        m_thread.setObjectName(QStringLiteral("keychain"));
        m_thread.start();
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
    }
    QThread m_thread;
    QObject *m_context = nullptr;
};

class KeychainSecureStore::Worker {
public:
    Worker(QString service, std::chrono::milliseconds timeout)
        : m_service(std::move(service))
        , m_timeout(timeout)
    {
    }

    // Runs `makeJob` on the keychain thread and waits (bounded) for the job's end.
    template <typename MakeJob, typename Read>
    Outcome run(MakeJob makeJob, Read read)
    {
        auto promise = std::make_shared<std::promise<Outcome>>();
        std::future<Outcome> future = promise->get_future();
        QMetaObject::invokeMethod(KeychainThread::instance().context(), [service = m_service, promise, makeJob, read] {
            QKeychain::Job *job = makeJob(service);
            job->setInsecureFallback(false);
            job->setAutoDelete(true);
            QObject::connect(job, &QKeychain::Job::finished, job, [promise, read](QKeychain::Job *finished) {
                Outcome outcome;
                outcome.ok = finished->error() == QKeychain::NoError;
                if (outcome.ok)
                    outcome.data = read(finished);
                promise->set_value(outcome);
            });
            job->start();
        });
        if (future.wait_for(m_timeout) != std::future_status::ready)
            return {}; // an unanswered keychain (e.g. waiting for an unlock prompt) reads as missing
        return future.get();
    }

private:
    QString m_service;
    std::chrono::milliseconds m_timeout;
};

KeychainSecureStore::KeychainSecureStore(QString service, std::chrono::milliseconds timeout)
    : m_worker(std::make_unique<Worker>(std::move(service), timeout))
{
}

KeychainSecureStore::~KeychainSecureStore() = default;

bool KeychainSecureStore::save(const QString &key, const QByteArray &data)
{
    // The Secret Service replaces an item with the same attributes in one step, so there is no
    // moment without a stored value.
    return m_worker
        ->run(
            [key, data](const QString &service) {
                auto *job = new QKeychain::WritePasswordJob(service);
                job->setKey(key);
                job->setBinaryData(data);
                return job;
            },
            [](QKeychain::Job *) { return QByteArray(); })
        .ok;
}

std::optional<QByteArray> KeychainSecureStore::load(const QString &key)
{
    const Outcome outcome = m_worker->run(
        [key](const QString &service) {
            auto *job = new QKeychain::ReadPasswordJob(service);
            job->setKey(key);
            return job;
        },
        [](QKeychain::Job *job) { return static_cast<QKeychain::ReadPasswordJob *>(job)->binaryData(); });
    if (!outcome.ok)
        return std::nullopt;
    return outcome.data;
}

void KeychainSecureStore::remove(const QString &key)
{
    m_worker->run(
        [key](const QString &service) {
            auto *job = new QKeychain::DeletePasswordJob(service);
            job->setKey(key);
            return job;
        },
        [](QKeychain::Job *) { return QByteArray(); });
}
