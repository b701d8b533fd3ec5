// The snapshot tool draws every state of the translated-call page as a non-blank picture.
#include "support/SnapshotToolRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

TEST(TranslationCallSnapshots, EveryStateIsANonBlankPicture)
{
    QTemporaryDir out;
    ASSERT_TRUE(renderSnapshotGroup(out.path(), QStringLiteral("translationcall")));

    const QStringList states = {
        QStringLiteral("translationcall-dialer-initial"),  QStringLiteral("translationcall-dialer-enabled"),
        QStringLiteral("translationcall-dialer-same-language"), QStringLiteral("translationcall-dialer-error"),
        QStringLiteral("translationcall-dialer-long-error"),
        QStringLiteral("translationcall-ringing"),         QStringLiteral("translationcall-active-empty"),
        QStringLiteral("translationcall-active-captions"), QStringLiteral("translationcall-ended-error"),
        QStringLiteral("translationcall-ended-long-error"),
        QStringLiteral("topappbar"),                       QStringLiteral("topappbar-dot"),
    };
    for (const QString &state : states) {
        const QImage image(out.path() + QLatin1Char('/') + state + QStringLiteral(".png"));
        ASSERT_FALSE(image.isNull()) << state.toStdString();
        EXPECT_GT(paintedShare(image), 0.01) << state.toStdString();
    }
    EXPECT_EQ(QDir(out.path()).entryList({QStringLiteral("*.png")}).size(), states.size());
    EXPECT_NE(QImage(out.path() + QStringLiteral("/translationcall-dialer-initial.png")),
              QImage(out.path() + QStringLiteral("/translationcall-dialer-enabled.png")));
    EXPECT_NE(QImage(out.path() + QStringLiteral("/topappbar.png")), QImage(out.path() + QStringLiteral("/topappbar-dot.png")));
}

// Every state, in both window sizes and both languages, with no text cut, nothing outside its
// parent and nothing left unpainted.
TEST(TranslationCallSnapshots, EveryStatePassesTheLayoutCheck)
{
    EXPECT_TRUE(layoutCheckPasses(QStringLiteral("translationcall")));
}

// Every control of every translated call state, in both window sizes and both languages, has its
// role, a name that tells it apart, its state and an action; every sheet is a named dialog.
TEST(TranslationCallSnapshots, EveryStatePassesTheAccessibilityCheck)
{
    EXPECT_TRUE(accessibilityCheckPasses(QStringLiteral("translationcall")));
}

} // namespace
