/*
 * Tests AuthManager, which keeps the signed-in user summary. At launch it restores the user from
 * the saved userId in UserDefaults and from the email, name and phone items in the secure store.
 * It can also adopt a summary from an AuthSession, compute an effective display name, sign out,
 * and copy its state into AppState. The fixture gives each test its own defaults file in a
 * temporary directory and a MemorySecureStore. Tests seed that store's items and inspect its
 * ordered save/delete log. Tests that loop over rows delete the defaults file and open a fresh
 * UserDefaults per row, so earlier rows leave nothing behind.
 */
#include "App/AppState.h"
#include "support/WiredAppState.h"
#include "Auth/AuthManager.h"
#include "Auth/AuthSession.h"
#include "Auth/KeychainHelper.h"
#include "Network/AuthLoginResponse.h"
#include "Platform/UserDefaults.h"
#include "Utilities/BuildSettings.h"

#include "support/MemorySecureStore.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

class AuthManagerTest : public ::testing::Test {
protected:
    // All UserDefaults objects in this fixture read and write this one file.
    QString path() const { return dir.filePath(QStringLiteral("defaults.json")); }

    // Must be declared before defaults, because members initialize in declaration order and
    // defaults{path()} needs the directory to exist.
    QTemporaryDir dir;
    UserDefaults defaults{path()};
    MemorySecureStore store;
};

// What a launch restores from the saved user id, the keychain items and the saved plan.
TEST_F(AuthManagerTest, LaunchRestoresTheRememberedUser)
{
    const struct {
        const char *name;
        std::optional<QString> userId;
        std::optional<QByteArray> email, storedName, phone;
        std::optional<QString> userPlan;
        bool authenticated;
        std::optional<QString> expectEmail, expectName;
        UserPlan expectPlan;
    } rows[] = {
        {"first launch", {}, {}, {}, {}, {}, false, {}, {}, UserPlan::free},
        {"no user id, items left", {}, QByteArray("a@b.c"), QByteArray("Ann"), {}, "pro", false, {}, {}, UserPlan::free},
        {"email and name", "u1", QByteArray("ann@example.com"), QByteArray("Ann Lee"), {}, "plus", true,
         "ann@example.com", "Ann Lee", UserPlan::plus},
        {"email only", "u1", QByteArray("ann@example.com"), {}, {}, {}, true, "ann@example.com", "ann", UserPlan::free},
        {"email without at sign", "u1", QByteArray("annie"), {}, {}, {}, true, "annie", "annie", UserPlan::free},
        {"email starting with at", "u1", QByteArray("@example.com"), {}, {}, {}, true, "@example.com", "", UserPlan::free},
        {"email not utf8, phone", "u1", QByteArray("\xff"), {}, QByteArray("13812345678"), {}, true, {}, "138****5678",
         UserPlan::free},
        {"phone of 11 digits", "u1", {}, QByteArray("Ann"), QByteArray("13812345678"), "pro", true, {}, "138****5678",
         UserPlan::pro},
        {"short phone", "u1", {}, {}, QByteArray("12345"), {}, true, {}, "123****2345", UserPlan::free},
        {"tiny phone", "u1", {}, {}, QByteArray("12"), {}, true, {}, "12****12", UserPlan::free},
        {"nothing in the keychain", "u1", {}, {}, {}, {}, true, {}, {}, UserPlan::free},
        {"plan in other case", "u1", {}, {}, {}, "Pro", true, {}, {}, UserPlan::free},
    };
    // The rows show the launch rules. Only a saved userId makes the user authenticated, and the
    // plan counts only then. A stored name beats a name derived from the email, which is the part
    // before '@', the whole text without '@', or empty when the text starts with '@'. A masked
    // phone beats the stored name. The phone is masked as up to three leading and four trailing
    // characters around four asterisks: 12345 gives 123****2345 and 12 gives 12****12. An email
    // that is not valid UTF-8 counts as absent. A plan text counts only in exact lower case.
    for (const auto &row : rows) {
        // Both the store and the defaults file are reset so each row starts from a clean launch.
        store.items.clear();
        QFile::remove(path());
        UserDefaults d(path());
        if (row.userId)
            d.setString(QStringLiteral("userId"), *row.userId);
        if (row.userPlan)
            d.setString(QStringLiteral("userPlan"), *row.userPlan);
        if (row.email)
            store.items.insert(QStringLiteral("auth_email"), *row.email);
        if (row.storedName)
            store.items.insert(QStringLiteral("auth_name"), *row.storedName);
        if (row.phone)
            store.items.insert(QStringLiteral("auth_phone"), *row.phone);

        // The manager reads everything at construction, so all seeding has to happen before this
        // line.
        AuthManager manager(d);
        EXPECT_EQ(manager.isAuthenticated(), row.authenticated) << row.name;
        // A saved userId is reported only when the manager counts as authenticated.
        EXPECT_EQ(manager.userId(), row.authenticated ? row.userId : std::nullopt) << row.name;
        EXPECT_EQ(manager.email(), row.expectEmail) << row.name;
        EXPECT_EQ(manager.displayName(), row.expectName) << row.name;
        EXPECT_EQ(manager.plan(), row.expectPlan) << row.name;
    }
}

// Builds a login response from a JSON object; the overload further down parses raw JSON text
// instead.
AuthLoginResponse login(const QJsonObject &json) { return AuthLoginResponse::fromJson(json); }

TEST_F(AuthManagerTest, EffectiveDisplayNameTakesTheFirstRuleThatApplies)
{
    // The private relay suffix is matched exactly as given, so an upper-cased relay address is
    // treated as an ordinary email.
    const QString relay = QLatin1Char('@') + BuildSettings::privateRelayDomain();
    const struct {
        const char *name;
        std::optional<QString> override, displayName, email;
        QString expected;
    } rows[] = {
        {"nothing", {}, {}, {}, QStringLiteral("Talwen 用户")},
        {"override wins", QStringLiteral("Me"), QStringLiteral("Ann"), QStringLiteral("a@b.c"), QStringLiteral("Me")},
        {"empty override falls through", QString(), QStringLiteral("Ann"), {}, QStringLiteral("Ann")},
        {"empty name falls through", {}, QString(), QStringLiteral("bob@b.c"), QStringLiteral("bob")},
        {"relay address", {}, {}, QStringLiteral("xyz") + relay, QStringLiteral("Apple 用户")},
        {"relay address in upper case", {}, {}, (QStringLiteral("xyz") + relay).toUpper(), QStringLiteral("XYZ")},
        {"leading at signs", {}, {}, QStringLiteral("@@carl@x"), QStringLiteral("carl")},
        {"at signs only", {}, {}, QStringLiteral("@@"), QStringLiteral("@@")},
        {"empty email", {}, {}, QString(), QStringLiteral("Talwen 用户")},
    };
    // The effective name is the first non-empty value among the override, the session display name
    // and the email-derived name, with a fixed localized fallback. A relay address gives a fixed
    // Apple placeholder. Leading '@' signs are skipped before taking the local part, so "@@carl@x"
    // gives "carl", but an address of only '@' signs stays whole.
    for (const auto &row : rows) {
        QFile::remove(path());
        UserDefaults d(path());
        if (row.override)
            d.setString(QStringLiteral("auth.displayNameOverride"), *row.override);
        // The base login JSON carries only the required fields; each row adds an email and a
        // display name when it has them.
        QJsonObject json = QJsonDocument::fromJson(R"({"userId":"u1","linkedIdentities":[],"accessToken":"a",
            "refreshToken":"r","accessExpiresAt":"2026-03-01T10:00:00.000Z",
            "refreshExpiresAt":"2026-04-01T10:00:00.000Z"})").object();
        if (row.email)
            json.insert(QStringLiteral("primaryEmail"), *row.email);
        if (row.displayName)
            json.insert(QStringLiteral("displayName"), *row.displayName);
        AuthSession session;
        session.handleLoginResponse(login(json));
        AuthManager manager(d);
        // The summary comes from the session adopted after construction, not from anything stored
        // at launch.
        manager.adoptFromSession(session);
        EXPECT_EQ(manager.effectiveDisplayName(), row.expected) << row.name;
    }
}

TEST_F(AuthManagerTest, EffectiveDisplayNameNotifiesWhenTheOverrideChanges)
{
    AuthManager manager(defaults);
    QSignalSpy changed(&manager, &AuthManager::effectiveDisplayNameChanged);
    // Setting the override through the static setter on the same defaults makes the manager emit
    // exactly once and report the new name.
    AuthSession::setDisplayNameOverride(QStringLiteral("Me"), defaults);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(manager.effectiveDisplayName(), QStringLiteral("Me"));
}

AuthLoginResponse login(const char *json) { return AuthLoginResponse::fromJson(QJsonDocument::fromJson(json).object()); }

TEST_F(AuthManagerTest, AdoptingASessionReplacesTheStoredSummary)
{
    // Every item is seeded with an old value, so the log shows the deletions that adopting
    // performs.
    for (const char *item : {"auth_email", "auth_name", "auth_phone", "auth_access_token", "auth_refresh_token"})
        store.items.insert(QString::fromLatin1(item), "old");
    defaults.setString(QStringLiteral("userId"), QStringLiteral("old-user"));
    AuthManager manager(defaults);
    AuthSession session;
    session.handleLoginResponse(login(R"({"userId":"u7","displayName":"Ann","linkedIdentities":[],
        "accessToken":"a","refreshToken":"r","accessExpiresAt":"2026-03-01T10:00:00.000Z",
        "refreshExpiresAt":"2026-04-01T10:00:00.000Z","plan":"plus"})"));
    // The log is cleared so that only the writes made by adoptFromSession are compared.
    store.log.clear();

    manager.adoptFromSession(session);
    // Adopting deletes all five items in this order, then saves only the fields the session has;
    // this session has a name but no email, so only auth_name is written.
    EXPECT_EQ(store.log, (QStringList{"delete auth_email", "delete auth_name", "delete auth_access_token",
                                      "delete auth_refresh_token", "delete auth_phone", "save auth_name"}));
    EXPECT_FALSE(store.items.contains(QStringLiteral("auth_email"))); // no e-mail: not written back
    EXPECT_EQ(store.items.value(QStringLiteral("auth_name")), QByteArray("Ann"));
    // The session's user id replaces the id saved in the defaults.
    EXPECT_EQ(defaults.stringValue(QStringLiteral("userId")), QStringLiteral("u7"));
    EXPECT_TRUE(manager.isAuthenticated());
    EXPECT_EQ(manager.userId(), QStringLiteral("u7"));
    EXPECT_FALSE(manager.email());
    EXPECT_EQ(manager.displayName(), QStringLiteral("Ann"));
    EXPECT_EQ(manager.plan(), UserPlan::plus);

    // A session without a user id leaves the saved id as it was.
    session.clearLocally(QStringLiteral("user_signed_out"));
    // Once cleared, the session has no user id, so the manager stops being authenticated but keeps
    // the saved userId in the defaults.
    manager.adoptFromSession(session);
    EXPECT_FALSE(manager.isAuthenticated());
    EXPECT_EQ(defaults.stringValue(QStringLiteral("userId")), QStringLiteral("u7"));
}

TEST_F(AuthManagerTest, SignOutForgetsTheUserAndSyncClearsTheAppState)
{
    // auth.jwt.access is seeded too, to show that signOut leaves the session's own token alone.
    for (const char *item : {"auth_email", "auth_name", "auth_phone", "auth_access_token", "auth_refresh_token",
                             "auth.jwt.access"})
        store.items.insert(QString::fromLatin1(item), "x@y");
    defaults.setString(QStringLiteral("userId"), QStringLiteral("u1"));
    defaults.setString(QStringLiteral("userPlan"), QStringLiteral("pro"));
    defaults.setString(QStringLiteral("auth.displayNameOverride"), QStringLiteral("Me"));
    AuthManager manager(defaults);
    testing_support::WiredAppState state(defaults);
    // Syncing copies the authenticated flag, id, email, name and plan into the app state; the name
    // here is the stored auth_name.
    manager.syncToAppState(state);
    EXPECT_TRUE(state.isAuthenticated());
    EXPECT_EQ(state.userId(), QStringLiteral("u1"));
    EXPECT_EQ(state.userEmail(), QStringLiteral("x@y"));
    EXPECT_EQ(state.userName(), QStringLiteral("x@y"));
    EXPECT_EQ(state.userPlan(), UserPlan::pro);
    // While signed in, syncing leaves an existing quota untouched.
    state.setUserQuota(UserQuota{});
    manager.syncToAppState(state);
    EXPECT_TRUE(state.userQuota()); // signed in: the quota is left alone

    store.log.clear();
    manager.signOut();
    // Sign-out deletes the five summary items in this order, which differs from the order used
    // when adopting a session.
    EXPECT_EQ(store.log, (QStringList{"delete auth_email", "delete auth_access_token", "delete auth_refresh_token",
                                      "delete auth_name", "delete auth_phone"}));
    EXPECT_TRUE(store.items.contains(QStringLiteral("auth.jwt.access"))); // the session's business
    EXPECT_FALSE(defaults.contains(QStringLiteral("userId")));
    // Sign-out removes only userId from the defaults; the saved plan and the name override stay,
    // although plan() now reports free.
    EXPECT_EQ(defaults.stringValue(QStringLiteral("userPlan")), QStringLiteral("pro"));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("auth.displayNameOverride")), QStringLiteral("Me"));
    EXPECT_FALSE(manager.isAuthenticated());
    EXPECT_EQ(manager.plan(), UserPlan::free);

    // After sign-out, syncing clears every user field and the quota, and emits userQuotaChanged
    // once.
    QSignalSpy quota(&state, &AppState::userQuotaChanged);
    manager.syncToAppState(state);
    EXPECT_FALSE(state.isAuthenticated());
    EXPECT_FALSE(state.userId());
    EXPECT_FALSE(state.userName());
    EXPECT_FALSE(state.userEmail());
    EXPECT_EQ(state.userPlan(), UserPlan::free);
    EXPECT_FALSE(state.userQuota());
    EXPECT_EQ(quota.count(), 1);
}

} // namespace
