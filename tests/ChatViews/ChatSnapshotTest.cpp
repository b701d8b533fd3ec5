// The snapshot tool draws every state of the planning chat as a non-blank picture.
#include "support/SnapshotToolRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace {

TEST(ChatSnapshots, EveryStateIsANonBlankPicture)
{
    QTemporaryDir out;
    ASSERT_TRUE(renderSnapshotGroup(out.path(), QStringLiteral("chat")));

    const QStringList states = {
        QStringLiteral("chat-greeting"),       QStringLiteral("chat-typing"),         QStringLiteral("chat-long-reply"),
        QStringLiteral("chat-one-word"),       QStringLiteral("chat-card-new"),       QStringLiteral("chat-card-valid"),
        QStringLiteral("chat-card-own-phone"), QStringLiteral("chat-card-error"),     QStringLiteral("chat-card-submitting"),
        QStringLiteral("chat-card-confirmed"), QStringLiteral("chat-card-held"),      QStringLiteral("chat-task-rows"),
    };
    for (const QString &state : states) {
        const QImage image(out.path() + QLatin1Char('/') + state + QStringLiteral(".png"));
        ASSERT_FALSE(image.isNull()) << state.toStdString();
        EXPECT_GT(paintedShare(image), 0.01) << state.toStdString();
    }
    EXPECT_EQ(QDir(out.path()).entryList({QStringLiteral("*.png")}).size(), states.size());
    // States that differ only inside the card still give different pictures.
    EXPECT_NE(QImage(out.path() + QStringLiteral("/chat-card-new.png")), QImage(out.path() + QStringLiteral("/chat-card-valid.png")));
    EXPECT_NE(QImage(out.path() + QStringLiteral("/chat-card-valid.png")), QImage(out.path() + QStringLiteral("/chat-card-submitting.png")));
}

// Every state, in both window sizes and both languages, with no text cut, nothing outside its
// parent and nothing left unpainted.
TEST(ChatSnapshots, EveryStatePassesTheLayoutCheck)
{
    EXPECT_TRUE(layoutCheckPasses(QStringLiteral("chat")));
}

// Every control of every chat state, in both window sizes and both languages, has its role, a name
// that tells it apart, its state and an action; every sheet is a named dialog.
TEST(ChatSnapshots, EveryStatePassesTheAccessibilityCheck)
{
    EXPECT_TRUE(accessibilityCheckPasses(QStringLiteral("chat")));
}

} // namespace
