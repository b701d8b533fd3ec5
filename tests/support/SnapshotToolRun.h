#pragma once
// Runs the snapshot tool for one group and measures its pictures, for the areas' snapshot tests.
#include "RenderSurfacesTool.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QString>

// Renders `group` into `outDir` offscreen; fails the calling test when the tool does not finish well.
inline ::testing::AssertionResult renderSnapshotGroup(const QString &outDir, const QString &group)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(TALWEN_RENDER_SURFACES_TOOL), {outDir, group});
    if (!tool.waitForFinished(60000))
        return ::testing::AssertionFailure() << "the snapshot tool did not finish";
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return ::testing::AssertionFailure() << "the snapshot tool failed: " << tool.readAllStandardError().toStdString();
    return ::testing::AssertionSuccess();
}

// The share of pixels that differ from the top-left one (the backdrop).
inline double paintedShare(const QImage &image)
{
    const QRgb backdrop = image.pixel(0, 0);
    qint64 differing = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            differing += image.pixel(x, y) != backdrop;
    return double(differing) / (double(image.width()) * image.height());
}
