// `talwen --page <name>` and the page request handed to a running instance.
#include "App/LaunchOptions.h"
#include "Platform/Linux/SingleInstance.h"

#include <gtest/gtest.h>

namespace {

TEST(LaunchOptions, PageArgument)
{
    // Each case gives the arguments, the page they should select and whether parsing reports an
    // error. Both the "--page value" and "--page=value" forms are accepted, names match
    // case-sensitively (Settings fails, settings passes), and an empty or missing value is an
    // error.
    const struct {
        QStringList arguments;
        std::optional<AppPage> page;
        bool error;
    } cases[] = {
        {{}, std::nullopt, false},
        {{"--page", "dictionary"}, AppPage::dictionary, false},
        {{"--page=settings"}, AppPage::settings, false},
        {{"--page", "translationCall"}, AppPage::translationCall, false},
        {{"--page", "aiOutbound"}, AppPage::aiOutbound, false},
        {{"talwen://activate", "--page", "meeting"}, AppPage::meeting, false},
        {{"--page", "bogus"}, std::nullopt, true},
        {{"--page", "Settings"}, std::nullopt, true},
        {{"--page="}, std::nullopt, true},
        {{"--page"}, std::nullopt, true},
    };
    for (const auto &c : cases) {
        const LaunchOptions options = LaunchOptions::parse(c.arguments);
        EXPECT_EQ(options.page, c.page) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(!options.error.isEmpty(), c.error) << c.arguments.join(' ').toStdString();
        // On any error, the message names every accepted page value.
        if (c.error) {
            for (const char *name : {"translationCall", "aiOutbound", "voiceInput", "meeting", "dictionary", "settings"})
                EXPECT_TRUE(options.error.contains(QLatin1String(name))) << options.error.toStdString();
        }
    }
    // A URL argument is kept in urls beside the page; the --page parsing does not consume it.
    EXPECT_EQ(LaunchOptions::parse({"talwen://activate", "--page", "meeting"}).urls, QStringList{"talwen://activate"});
}

TEST(LaunchOptions, PageRequestsTravelBesideUrls)
{
    EXPECT_EQ(SingleInstance::pageMessage(QStringLiteral("settings")), "--page=settings");
    // isPageMessage accepts only the exact "--page=" prefix with a non-empty value; a value with a
    // slash, a dot path or a space is rejected, as is a near prefix such as "--pages=".
    const struct {
        const char *text;
        bool page;
    } cases[] = {
        {"--page=settings", true}, {"--page=aiOutbound", true}, {"--page=", false},
        {"--page=../x", false},    {"--page=a b", false},       {"--pages=settings", false},
        {"settings", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SingleInstance::isPageMessage(QString::fromLatin1(c.text)), c.page) << c.text;
    // A value of 65 characters is rejected while short names pass, so the accepted length has a
    // cap below 65.
    EXPECT_FALSE(SingleInstance::isPageMessage(QStringLiteral("--page=") + QString(65, QLatin1Char('a'))));
    // forwardable keeps, in order, the page messages that pass isPageMessage and the talwen URL,
    // dropping both the https URL and the page message with a slash.
    EXPECT_EQ(SingleInstance::forwardable({"https://x.test", "--page=meeting", "talwen://activate", "--page=a/b"}),
              (QStringList{"--page=meeting", "talwen://activate"}));
}

} // namespace
