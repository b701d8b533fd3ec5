#pragma once
// The built program run from a test: where it is, a home of its own, the desktop keyring's
// account it finds signed in, and the lock that keeps such runs apart.
#include "Auth/TokenStorage.h"
#include "Platform/Linux/KeychainSecureStore.h"
#include "Platform/SecureStore.h"
#include "Platform/UserDefaults.h"
#include "Utilities/BuildSettings.h"
#include "fakes/FakeProductBackend.h"
#include "support/RunSync.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUrl>

#include <chrono>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace real_program {

inline QString path()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../src/talwen");
}

// This process's environment with private XDG folders under `home`, made as the program expects
// them (the runtime folder the user's alone), and the product backend at `backend`.
inline QProcessEnvironment environment(const QString &home, const QUrl &backend)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = home + QLatin1Char('/') + QString::fromLatin1(name);
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QString::fromLatin1(name), folder);
    }
    env.insert(QStringLiteral("TALWEN_API_BASE_URL"), backend.toString());
    env.insert(QStringLiteral("TALWEN_PAY_URL"), backend.toString());
    return env;
}

// The quota answer of an anonymous user on the free plan with nothing used.
inline void routeAnonymousQuota(fakes::FakeProductBackend &backend)
{
    backend.route("GET", "/quota",
                  fakes::ScriptedResponse::json(200, QJsonObject{{"totalSeconds", 0},
                                                                 {"monthlySeconds", 0},
                                                                 {"modeSeconds", QJsonObject{{"direct", 0}, {"translate", 0}, {"polish", 0}}},
                                                                 {"plan", "free"},
                                                                 {"monthKey", "2026-03"},
                                                                 {"registered", false},
                                                                 {"anonLimit", 600}}));
}

// A user signed in on the pro plan with nothing used: the backend's quota and profile answers,
// and in `home` the account a sign-in left behind (the user's id and a finished onboarding).
// The tokens are a KeyringAccount's.
inline void signInOnThePro(fakes::FakeProductBackend &backend, const QString &home, const QString &userId,
                           const QString &displayName, const QString &email)
{
    const QJsonObject modes{{"direct", 0}, {"translate", 0}, {"polish", 0}};
    backend.route("GET", "/quota",
                  fakes::ScriptedResponse::json(200, QJsonObject{{"totalSeconds", 0},
                                                                 {"monthlySeconds", 0},
                                                                 {"modeSeconds", modes},
                                                                 {"plan", "pro"},
                                                                 {"monthKey", "2026-03"},
                                                                 {"registered", true}}));
    backend.route("GET", "/auth/me",
                  fakes::ScriptedResponse::json(200, QJsonObject{{"userId", userId},
                                                                 {"primaryEmail", email},
                                                                 {"displayName", displayName},
                                                                 {"plan", "pro"},
                                                                 {"monthlySeconds", 0},
                                                                 {"modeSeconds", modes},
                                                                 {"monthKey", "2026-03"},
                                                                 {"totalSeconds", 0},
                                                                 {"linkedIdentities", QJsonArray()}}));
    UserDefaults defaults(home + QStringLiteral("/XDG_CONFIG_HOME/talwen/defaults.json"));
    defaults.setString(QStringLiteral("userId"), userId);
    defaults.setBool(QStringLiteral("hasCompletedOnboarding"), true);
}

struct Finished {
    int exitCode = -1; // -1: it did not start; -2: it still ran at the limit (then killed); -3: it crashed
    QString output;
    QString error;
};

// Runs `tool` (a second launch of the program, a desktop tool) to its end. This event loop keeps
// running meanwhile: the fakes that a running program waits on are served from it.
inline Finished runToEnd(const QString &tool, const QStringList &arguments, const QProcessEnvironment &env,
                         std::chrono::milliseconds limit)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(tool, arguments);
    if (!process.waitForStarted(5000))
        return {};
    testing_support::waitUntil([&] { return process.state() == QProcess::NotRunning; }, limit);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return {-2, {}, {}};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -3,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromLocal8Bit(process.readAllStandardError())};
}

// Every run of the program appends to the one debug log of the machine, which the tests read to
// follow it. Within a test run the programs' tests run one at a time; this lock also keeps them
// apart from those of another test run on the same machine. Held for the life of the test, before
// the program starts and until it has ended.
class LogLock {
public:
    // Several holders in one test share one hold of the lock.
    LogLock()
    {
        if (holders()++ == 0) {
            descriptor() = ::open("/tmp/talwen-debug-log-tests.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (descriptor() >= 0)
                ::flock(descriptor(), LOCK_EX);
        }
    }
    ~LogLock()
    {
        if (--holders() == 0 && descriptor() >= 0) {
            ::close(descriptor());
            descriptor() = -1;
        }
    }
    LogLock(const LogLock &) = delete;
    LogLock &operator=(const LogLock &) = delete;

private:
    static int &holders()
    {
        static int count = 0;
        return count;
    }
    static int &descriptor()
    {
        static int fd = -1;
        return fd;
    }
};

// A signed-in account in the desktop keyring of the test session, where the program looks for it;
// gone with this object, so that later runs of the program find nobody signed in.
class KeyringAccount {
public:
    explicit KeyringAccount(const QString &name)
    {
        SecureStore::setShared(&m_store);
        const QDateTime farFuture(QDate(2099, 1, 1), QTime(0, 0), Qt::UTC);
        TokenStorage::save(AuthTokens{QStringLiteral("access-") + name, QStringLiteral("refresh-") + name, farFuture, farFuture});
    }
    ~KeyringAccount()
    {
        TokenStorage::clear();
        // What the program's sign-in bookkeeping added.
        for (const char *item : {"auth_email", "auth_name"})
            m_store.remove(QString::fromLatin1(item));
        SecureStore::setShared(nullptr);
    }
    KeyringAccount(const KeyringAccount &) = delete;
    KeyringAccount &operator=(const KeyringAccount &) = delete;

private:
    KeychainSecureStore m_store{BuildSettings::bundleId(), std::chrono::seconds(10)};
};

} // namespace real_program
