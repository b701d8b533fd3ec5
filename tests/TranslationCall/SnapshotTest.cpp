// The snapshot tool draws every state of the translated-call page as a non-blank picture.
#include "RenderSurfacesTool.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

double paintedShare(const QImage &image)
{
    const QRgb backdrop = image.pixel(0, 0);
    qint64 differing = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            differing += image.pixel(x, y) != backdrop;
    return double(differing) / (double(image.width()) * image.height());
}

TEST(TranslationCallSnapshots, EveryStateIsANonBlankPicture)
{
    QTemporaryDir out;
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(TALWEN_RENDER_SURFACES_TOOL), {out.path(), QStringLiteral("translationcall")});
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    const QStringList states = {
        QStringLiteral("translationcall-dialer-initial"),  QStringLiteral("translationcall-dialer-enabled"),
        QStringLiteral("translationcall-dialer-same-language"), QStringLiteral("translationcall-dialer-error"),
        QStringLiteral("translationcall-ringing"),         QStringLiteral("translationcall-active-empty"),
        QStringLiteral("translationcall-active-captions"), QStringLiteral("translationcall-ended-error"),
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

} // namespace
