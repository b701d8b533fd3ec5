/*
 * New cards must take the phone code of the process locale's region. The parent test runs this
 * same executable again once per locale, with LC_ALL and the expected prefix in the environment
 * and a filter that picks only the child test. The child skips unless that variable is set, so in
 * a normal run only the parent does work.
 */
#include "Chat/ChatSupport.h"

#include <QProcess>

namespace chat_test {
namespace {

// Qt reads the locale's region once per process: each locale gets a process of its own, which runs
// the child test below in this same program.
const char *const kExpectedPhoneVariable = "TALWEN_CHAT_EXPECTED_PHONE";

TEST(ChatLocale, NewCardsTakeTheCodeOfTheLocalesRegion)
{
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("ja_JP.UTF-8"), QStringLiteral("+81 ")},
        {QStringLiteral("th_TH.UTF-8"), QStringLiteral("+66 ")},
        {QStringLiteral("de_DE.UTF-8"), QStringLiteral("+1 ")},
        {QStringLiteral("C.UTF-8"), QStringLiteral("+1 ")},
    };
    for (const auto &[locale, phone] : cases) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), locale);
        environment.insert(QString::fromLatin1(kExpectedPhoneVariable), phone);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The filter limits the child run to ChatLocaleChild tests, which read the expected prefix
        // from the environment.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=ChatLocaleChild.*"), QStringLiteral("--gtest_also_run_disabled_tests")});
        // Allows the child up to 60 seconds; the locale name labels a timeout.
        ASSERT_TRUE(child.waitForFinished(60000)) << locale.toStdString();
        const QString output = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << locale.toStdString() << "\n" << output.toStdString();
        // A skipped child also exits with 0, so the output must show that one test actually
        // passed.
        EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 1 test"))) << output.toStdString();
    }
}

class ChatLocaleChild : public ChatModelTest {};

TEST_F(ChatLocaleChild, ANewCardTakesTheLocaleCode)
{
    if (!qEnvironmentVariableIsSet(kExpectedPhoneVariable))
        GTEST_SKIP() << "run by ChatLocale.NewCardsTakeTheCodeOfTheLocalesRegion";
    // Passes an empty region source for testing, so the card's code comes from the locale the
    // parent put in LC_ALL.
    PhoneNumberInput::setRegionSourceForTesting({});
    EXPECT_EQ(proposeCard().phoneNumber, qEnvironmentVariable(kExpectedPhoneVariable));
}

} // namespace
} // namespace chat_test
