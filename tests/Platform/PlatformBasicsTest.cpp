/*
 * Covers the platform helpers that read the process environment and files. EnvGuard sets or
 * removes environment variables for one scope and restores each one afterwards, so the locale and
 * address tests can try many values without leaking them into later tests. The locale test fixes
 * how LANGUAGE, LC_ALL, LC_MESSAGES and LANG become an ordered list of language tags. Other tests
 * cover reading a trimmed machine identifier, main-thread delivery from the notification center,
 * and accepting address overrides only for loopback hosts.
 */
#include "Platform/MachineId.h"
#include "Platform/NotificationCenter.h"
#include "Platform/PreferredLanguages.h"
#include "Utilities/BuildSettings.h"

#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

namespace {

// A null value removes the variable for the guard's lifetime.
struct EnvGuard {
    explicit EnvGuard(std::initializer_list<std::pair<const char *, const char *>> values)
    {
        for (auto [name, value] : values) {
            // wasSet is kept apart from the value because qgetenv returns an empty array both for
            // an unset variable and for one set to empty.
            saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            if (value)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
    }
    ~EnvGuard()
    {
        for (const auto &s : saved) {
            if (s.wasSet)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }
    struct Saved {
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    std::vector<Saved> saved;
};

// The variables are read in the order LANGUAGE (split on colons), LC_ALL, LC_MESSAGES, LANG, and
// each usable one is appended. C and POSIX are skipped, and the encoding and @ suffix are dropped.
// Chinese regions map to Hans or Hant scripts. When nothing usable remains, the list is empty.
TEST(PreferredLanguages, ReadsTheLocaleVariablesInOrder)
{
    struct Case {
        const char *language, *lcAll, *lcMessages, *lang;
        QStringList expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "en_US.UTF-8", {QStringLiteral("en-US")}},
        {"zh_CN:en_GB", nullptr, nullptr, "en_US.UTF-8",
         {QStringLiteral("zh-Hans-CN"), QStringLiteral("en-GB"), QStringLiteral("en-US")}},
        {nullptr, "C", nullptr, "ja_JP.UTF-8", {QStringLiteral("ja-JP")}},
        {nullptr, nullptr, "zh_TW.UTF-8", "de_DE@euro", {QStringLiteral("zh-Hant-TW"), QStringLiteral("de-DE")}},
        {nullptr, nullptr, nullptr, "POSIX", {}},
        {nullptr, nullptr, nullptr, nullptr, {}},
        {"fr", nullptr, nullptr, "fr_FR.UTF-8", {QStringLiteral("fr"), QStringLiteral("fr-FR")}},
    };
    for (const Case &c : cases) {
        EnvGuard env{{"LANGUAGE", c.language}, {"LC_ALL", c.lcAll}, {"LC_MESSAGES", c.lcMessages}, {"LANG", c.lang}};
        EXPECT_EQ(preferredLanguages(), c.expected) << (c.lang ? c.lang : "(none)");
    }
}

// A missing file gives nothing. When the file exists, the trailing newline is trimmed from its
// contents.
TEST(MachineId, ReadsATrimmedIdentifierOrNothing)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/machine-id");
    EXPECT_FALSE(platformIdentifier(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("0123456789abcdef\n");
    f.close();
    EXPECT_EQ(platformIdentifier(path), QStringLiteral("0123456789abcdef"));
}

TEST(NotificationCenter, DeliversToLiveObserversOnTheMainThread)
{
    NotificationCenter center;
    int first = 0, second = 0;
    QVariant seen;
    auto owner = std::make_unique<QObject>();
    QObject other;
    // Two observers of one name each get the post, and an observer of another name must never be
    // called.
    center.addObserver(QStringLiteral("n"), owner.get(), [&](const QVariant &object) {
        ++first;
        seen = object;
    });
    center.addObserver(QStringLiteral("n"), &other, [&](const QVariant &) { ++second; });
    center.addObserver(QStringLiteral("other"), &other, [&](const QVariant &) { ADD_FAILURE(); });

    center.post(QStringLiteral("n"), QUrl(QStringLiteral("talwen://activate")));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(seen.toUrl(), QUrl(QStringLiteral("talwen://activate")));

    owner.reset(); // a gone observer is never called again
    center.post(QStringLiteral("n"));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);

    // A post from another thread is delivered on the main thread.
    Qt::HANDLE deliveredOn = nullptr;
    center.addObserver(QStringLiteral("t"), &other, [&](const QVariant &) { deliveredOn = QThread::currentThreadId(); });
    // The worker is joined before the wait, so the delivery must come from a queued call that the
    // main thread's event loop runs.
    QThread *worker = QThread::create([&] { center.post(QStringLiteral("t")); });
    worker->start();
    worker->wait();
    delete worker;
    ASSERT_TRUE(testing_support::waitUntil([&] { return deliveredOn != nullptr; }));
    EXPECT_EQ(deliveredOn, QThread::currentThreadId());
}

// Only loopback hosts over http, https or ws are accepted as overrides. A host that merely begins
// with loopback digits is rejected, as are other schemes and unparsable values. A rejected
// override falls back to an https default.
TEST(BuildSettings, OverridesAreTakenOnlyForLoopbackAddresses)
{
    struct Case {
        const char *value;
        bool taken;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080", true},
        {"http://localhost:1", true},
        {"ws://[::1]:9000", true},
        {"https://127.0.0.1", true},
        {"https://example.com", false},
        {"http://127.0.0.2", false},
        {"http://127.0.0.1.evil.com", false},
        {"file:///etc/passwd", false},
        {"not a url", false},
    };
    for (const Case &c : cases) {
        EnvGuard env{{"TALWEN_API_BASE_URL", c.value}};
        const QUrl url = BuildSettings::apiBaseUrl();
        EXPECT_EQ(url == QUrl(QString::fromUtf8(c.value)), c.taken) << c.value;
        if (!c.taken) {
            EXPECT_EQ(url.scheme(), QStringLiteral("https")) << c.value;
        }
    }
    // With the variable unset, the default itself is checked: a plain http default yields an empty
    // URL, while a wss default is kept.
    EXPECT_EQ(BuildSettings::resolveAddress("TALWEN_UNSET_FOR_TEST", QStringLiteral("http://example.com")), QUrl());
    EXPECT_EQ(BuildSettings::resolveAddress("TALWEN_UNSET_FOR_TEST", QStringLiteral("wss://example.com/x")),
              QUrl(QStringLiteral("wss://example.com/x")));
}

TEST(BuildSettings, PaymentOriginDefaultsToTheBackend)
{
    // With no payment variable, the payment address follows the accepted API override.
    EnvGuard env{{"TALWEN_API_BASE_URL", "http://127.0.0.1:4000"}, {"TALWEN_PAY_URL", nullptr}};
    EXPECT_EQ(BuildSettings::payUrl(), QUrl(QStringLiteral("http://127.0.0.1:4000")));
    // The inner guard is destroyed first, so both variables are restored in reverse order.
    EnvGuard pay{{"TALWEN_PAY_URL", "http://127.0.0.1:5000"}};
    EXPECT_EQ(BuildSettings::payUrl(), QUrl(QStringLiteral("http://127.0.0.1:5000")));
}

} // namespace
