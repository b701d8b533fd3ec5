// The snapshot tool draws the task detail's footer of every status and the decision option cards.
#include "support/SnapshotToolRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace {

TEST(TaskFooterSnapshots, EveryFooterAndTheOptionCards)
{
    QTemporaryDir out;
    ASSERT_TRUE(renderSnapshotGroup(out.path(), QStringLiteral("taskfooter")));
    const QStringList footers{
        QStringLiteral("taskfooter-pending"), QStringLiteral("taskfooter-calling"),
        QStringLiteral("taskfooter-done"),    QStringLiteral("taskfooter-uncertain"),
        QStringLiteral("taskfooter-partial"), QStringLiteral("taskfooter-needsdecision"),
        QStringLiteral("taskfooter-failed"),  QStringLiteral("taskfooter-cancelled"),
    };
    const auto picture = [&](const QString &state) {
        return QImage(out.path() + QLatin1Char('/') + state + QStringLiteral(".png"));
    };
    for (const QString &state : footers) {
        const QImage image = picture(state);
        ASSERT_FALSE(image.isNull()) << state.toStdString();
        // The bar across the detail's width, 12 + 34 + 12 high, at twice the size.
        EXPECT_EQ(image.size(), QSize(2200, 116)) << state.toStdString();
        EXPECT_GT(paintedShare(image), 0.01) << state.toStdString();
    }
    // Statuses with other buttons look different; those with the same buttons alike.
    EXPECT_NE(picture(QStringLiteral("taskfooter-pending")), picture(QStringLiteral("taskfooter-calling")));
    EXPECT_NE(picture(QStringLiteral("taskfooter-done")), picture(QStringLiteral("taskfooter-partial")));
    EXPECT_EQ(picture(QStringLiteral("taskfooter-done")), picture(QStringLiteral("taskfooter-failed")));
    EXPECT_EQ(picture(QStringLiteral("taskfooter-needsdecision")), picture(QStringLiteral("taskfooter-cancelled")));

    const QImage cards = picture(QStringLiteral("taskfooter-option-cards"));
    ASSERT_FALSE(cards.isNull());
    EXPECT_GT(paintedShare(cards), 0.01);
    EXPECT_EQ(QDir(out.path()).entryList({QStringLiteral("*.png")}).size(), footers.size() + 1);
}

// Every state, in both window sizes and both languages, with no text cut, nothing outside its
// parent and nothing left unpainted.
TEST(TaskFooterSnapshots, EveryStatePassesTheLayoutCheck)
{
    EXPECT_TRUE(layoutCheckPasses(QStringLiteral("taskfooter")));
}

// Every control of every task detail footer (a decision's "Choose" buttons among them), in both
// window sizes and both languages, has its role, a name that tells it apart, its state and an
// action; every sheet is a named dialog.
TEST(TaskFooterSnapshots, EveryStatePassesTheAccessibilityCheck)
{
    EXPECT_TRUE(accessibilityCheckPasses(QStringLiteral("taskfooter")));
}

} // namespace
