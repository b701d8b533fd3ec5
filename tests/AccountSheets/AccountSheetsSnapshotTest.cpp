// The snapshot tool writes every state of the account sheets, banners and top-up window.
#include "support/SnapshotToolRun.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

TEST(AccountSheetsSnapshots, WritesEveryStateAsANonBlankPicture)
{
    QTemporaryDir out;
    ASSERT_TRUE(renderSnapshotGroup(out.path(), QStringLiteral("accountsheets")));
    const QStringList states = {
        QStringLiteral("account-banner-payment"),   QStringLiteral("account-banner-migration"),
        QStringLiteral("account-pro-prompt"),       QStringLiteral("account-quota-voice"),
        QStringLiteral("account-quota-meeting"),    QStringLiteral("account-usage-free"),
        QStringLiteral("account-usage-plus"),       QStringLiteral("account-usage-pro"),
        QStringLiteral("account-usage-unlimited"),  QStringLiteral("account-usage-not-loaded"),
        QStringLiteral("account-topup-default"),    QStringLiteral("account-topup-450"),
    };
    const auto image = [&](const QString &name) { return QImage(out.path() + QLatin1Char('/') + name + QStringLiteral(".png")); };
    for (const QString &state : states) {
        const QImage picture = image(state);
        ASSERT_FALSE(picture.isNull()) << state.toStdString();
        EXPECT_GE(picture.width(), 2 * 360) << state.toStdString();
        EXPECT_GT(paintedShare(picture), 0.01) << state.toStdString();
    }
    EXPECT_EQ(QDir(out.path()).entryList({QStringLiteral("*.png")}).size(), states.size());
    // The states differ where they should.
    EXPECT_NE(image("account-quota-voice"), image("account-quota-meeting"));
    EXPECT_NE(image("account-topup-default"), image("account-topup-450"));
    EXPECT_NE(image("account-usage-plus"), image("account-usage-pro"));
    // The sheets show on a window of the size the app opens with, at twice the design size.
    EXPECT_EQ(image("account-quota-voice").size(), QSize(2 * 1180, 2 * 760));
    EXPECT_EQ(image("account-topup-default").size(), QSize(840, 920));
}

// Every state, in both window sizes and both languages, with no text cut, nothing outside its
// parent and nothing left unpainted.
TEST(AccountSheetsSnapshots, EveryStatePassesTheLayoutCheck)
{
    EXPECT_TRUE(layoutCheckPasses(QStringLiteral("accountsheets")));
}

// Every control of every account sheet and the top-up window, in both window sizes and both
// languages, has its role, a name that tells it apart, its state and an action; every sheet is a
// named dialog.
TEST(AccountSheetsSnapshots, EveryStatePassesTheAccessibilityCheck)
{
    EXPECT_TRUE(accessibilityCheckPasses(QStringLiteral("accountsheets")));
}

} // namespace
