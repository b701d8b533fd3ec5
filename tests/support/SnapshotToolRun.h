#pragma once
// Runs the snapshot tool for one group and measures its pictures, for the areas' snapshot tests;
// runs the layout check over a group's states in every size and language a window is shown in.
#include "RenderSurfacesTool.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

// Renders `group` into `outDir` offscreen; fails the calling test when the tool does not finish well.
// `options` go before the folder (e.g. --language en_US --window 960x640 --check layout).
inline ::testing::AssertionResult renderSnapshotGroup(const QString &outDir, const QString &group,
                                                      const QStringList &options = {})
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(TALWEN_RENDER_SURFACES_TOOL), options + QStringList{outDir, group});
    if (!tool.waitForFinished(100000))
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

// Where every state is checked: the main window at its minimum size and at a common larger one,
// in Simplified Chinese and in English.
struct LayoutRun {
    const char *language;
    QSize window;
};
inline const std::vector<LayoutRun> &layoutRuns()
{
    static const std::vector<LayoutRun> runs = {
        {"zh_CN", QSize(960, 640)},
        {"zh_CN", QSize(1280, 800)},
        {"en_US", QSize(960, 640)},
        {"en_US", QSize(1280, 800)},
    };
    return runs;
}

// Faults the check finds that are left to work under way elsewhere, each "<state>\t<start of the
// fault>". An entry goes when its fault is fixed.
inline const QStringList &knownLayoutFaultsLeftToPageWork()
{
    static const QStringList faults = {
    };
    return faults;
}

// Runs one check of the snapshot tool ("layout" or "accessibility") over every state of `group` in
// every run (the runs side by side). Fails listing each fault as "<language> <size> <state>:
// <fault>", less the `known` ones.
inline ::testing::AssertionResult snapshotCheckPasses(const QString &group, const QString &check, const QStringList &known)
{
    struct Running {
        const LayoutRun *run;
        QString size;
        std::unique_ptr<QTemporaryDir> out;
        std::unique_ptr<QProcess> tool;
    };
    std::vector<Running> runs;
    for (const LayoutRun &run : layoutRuns()) {
        Running running{&run, QStringLiteral("%1x%2").arg(run.window.width()).arg(run.window.height()),
                        std::make_unique<QTemporaryDir>(), std::make_unique<QProcess>()};
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        running.tool->setProcessEnvironment(env);
        running.tool->start(QStringLiteral(TALWEN_RENDER_SURFACES_TOOL),
                            {QStringLiteral("--language"), QString::fromLatin1(run.language), QStringLiteral("--window"),
                             running.size, QStringLiteral("--check"), check, QStringLiteral("--no-pictures"),
                             running.out->path(), group});
        runs.push_back(std::move(running));
    }
    QStringList faults;
    for (Running &running : runs) {
        QProcess &tool = *running.tool;
        if (!tool.waitForFinished(100000))
            return ::testing::AssertionFailure() << "the snapshot tool did not finish";
        if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
            return ::testing::AssertionFailure() << "the snapshot tool failed: " << tool.readAllStandardError().toStdString();
        QFile report(running.out->path() + QLatin1Char('/') + check + QStringLiteral("-check.txt"));
        if (!report.open(QIODevice::ReadOnly))
            return ::testing::AssertionFailure() << "the snapshot tool wrote no " << check.toStdString() << " report";
        const QStringList lines = QString::fromUtf8(report.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            if (std::any_of(known.begin(), known.end(), [&](const QString &entry) { return line.startsWith(entry); }))
                continue;
            faults << QString::fromLatin1(running.run->language) + QLatin1Char(' ') + running.size + QLatin1Char(' ')
                          + QString(line).replace(QLatin1Char('\t'), QStringLiteral(": "));
        }
    }
    if (faults.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << faults.size() << " " << check.toStdString() << " faults:\n"
                                         << faults.join(QLatin1Char('\n')).toStdString();
}

// The layout check over every state of `group`: no text cut, nothing outside its parent, nothing
// left unpainted.
inline ::testing::AssertionResult layoutCheckPasses(const QString &group)
{
    return snapshotCheckPasses(group, QStringLiteral("layout"), knownLayoutFaultsLeftToPageWork());
}

// Faults the accessibility check finds in views not yet made readable, each "<state>\t<start of
// the fault>". An entry goes when its fault is fixed.
inline const QStringList &knownAccessibilityFaults()
{
    static const QStringList faults = {
        // Pickers that read only their value, the sound-style row without an expanded state and
        // the microphone test's level bars: being made readable apart.
        QStringLiteral("chat-card-error\tOutboundChatPanel/QScrollArea/qt_scrollarea_viewport/chatMessageList/QWidget/InlineTaskCard/QWidget#3/QWidget/PhoneNumberInput/ElidingComboBox: combo box"),
        QStringLiteral("chat-card-new\tOutboundChatPanel/QScrollArea/qt_scrollarea_viewport/chatMessageList/QWidget/InlineTaskCard/QWidget#3/QWidget/PhoneNumberInput/ElidingComboBox: combo box"),
        QStringLiteral("chat-card-own-phone\tOutboundChatPanel/QScrollArea/qt_scrollarea_viewport/chatMessageList/QWidget/InlineTaskCard/QWidget#3/QWidget#2/PhoneNumberInput/ElidingComboBox: combo box"),
        QStringLiteral("chat-card-own-phone\tOutboundChatPanel/QScrollArea/qt_scrollarea_viewport/chatMessageList/QWidget/InlineTaskCard/QWidget#3/QWidget/PhoneNumberInput/ElidingComboBox: combo box"),
        QStringLiteral("chat-card-submitting\tOutboundChatPanel/QScrollArea/qt_scrollarea_viewport/chatMessageList/QWidget/InlineTaskCard/QWidget#3/QWidget/PhoneNumberInput/ElidingComboBox: combo box"),
        QStringLiteral("chat-card-valid\tOutboundChatPanel/QScrollArea/qt_scrollarea_viewport/chatMessageList/QWidget/InlineTaskCard/QWidget#3/QWidget/PhoneNumberInput/ElidingComboBox: combo box"),
        QStringLiteral("main-banner-migration\tMainAppView/signedInLayout/QWidget/pageArea/SettingsPage/QScrollArea/qt_scrollarea_viewport/QWidget/QWidget/SectionCard#2/QWidget/QWidget/micPicker: combo box"),
        QStringLiteral("main-banner-migration\tMainAppView/signedInLayout/QWidget/pageArea/SettingsPage/QScrollArea/qt_scrollarea_viewport/QWidget/QWidget/SectionCard#3/QWidget/stylePicker/stylePickerHeader: opens"),
        QStringLiteral("main-long-name\tMainAppView/signedInLayout/QWidget/pageArea/SettingsPage/QScrollArea/qt_scrollarea_viewport/QWidget/QWidget/SectionCard#2/QWidget/QWidget/micPicker: combo box"),
        QStringLiteral("main-long-name\tMainAppView/signedInLayout/QWidget/pageArea/SettingsPage/QScrollArea/qt_scrollarea_viewport/QWidget/QWidget/SectionCard#3/QWidget/stylePicker/stylePickerHeader: opens"),
        QStringLiteral("main-page-settings\tMainAppView/signedInLayout/QWidget/pageArea/SettingsPage/QScrollArea/qt_scrollarea_viewport/QWidget/QWidget/SectionCard#2/QWidget/QWidget/micPicker: combo box"),
        QStringLiteral("main-page-settings\tMainAppView/signedInLayout/QWidget/pageArea/SettingsPage/QScrollArea/qt_scrollarea_viewport/QWidget/QWidget/SectionCard#3/QWidget/stylePicker/stylePickerHeader: opens"),
        QStringLiteral("onboarding-mictest-fault\tOnboardingView/onboardingStepArea/MicTestStepView/micLevelBars: shows a level"),
        QStringLiteral("onboarding-mictest-passed\tOnboardingView/onboardingStepArea/MicTestStepView/micLevelBars: shows a level"),
        QStringLiteral("onboarding-mictest-waiting\tOnboardingView/onboardingStepArea/MicTestStepView/micLevelBars: shows a level"),
        QStringLiteral("settings-free\tQWidget/SettingsPage/QScrollArea/qt_scrollarea_viewport/QWidget/QWidget/SectionCard#2/QWidget/QWidget/micPicker: combo box"),
        QStringLiteral("settings-free\tQWidget/SettingsPage/QScrollArea/qt_scrollarea_viewport/QWidget/QWidget/SectionCard#3/QWidget/stylePicker/stylePickerHeader: opens"),
        QStringLiteral("settings-long-name\tQWidget/SettingsPage/QScrollArea/qt_scrollarea_viewport/QWidget/QWidget/SectionCard#2/QWidget/QWidget/micPicker: combo box"),
        QStringLiteral("settings-long-name\tQWidget/SettingsPage/QScrollArea/qt_scrollarea_viewport/QWidget/QWidget/SectionCard#3/QWidget/stylePicker/stylePickerHeader: opens"),
        QStringLiteral("settings-pro\tQWidget/SettingsPage/QScrollArea/qt_scrollarea_viewport/QWidget/QWidget/SectionCard#2/QWidget/QWidget/micPicker: combo box"),
        QStringLiteral("settings-pro\tQWidget/SettingsPage/QScrollArea/qt_scrollarea_viewport/QWidget/QWidget/SectionCard#3/QWidget/stylePicker/stylePickerHeader: opens"),
        QStringLiteral("settings-signed-out\tQWidget/SettingsPage/QScrollArea/qt_scrollarea_viewport/QWidget/QWidget/SectionCard#2/QWidget/QWidget/micPicker: combo box"),
        QStringLiteral("settings-signed-out\tQWidget/SettingsPage/QScrollArea/qt_scrollarea_viewport/QWidget/QWidget/SectionCard#3/QWidget/stylePicker/stylePickerHeader: opens"),
        QStringLiteral("settings-sound-off\tQWidget/SettingsPage/QScrollArea/qt_scrollarea_viewport/QWidget/QWidget/SectionCard#2/QWidget/QWidget/micPicker: combo box"),
        QStringLiteral("settings-style-picker-open\tQWidget/SettingsPage/QScrollArea/qt_scrollarea_viewport/QWidget/QWidget/SectionCard#2/QWidget/QWidget/micPicker: combo box"),
    };
    return faults;
}

// The accessibility check over every state of `group`: roles, names, states and actions.
inline ::testing::AssertionResult accessibilityCheckPasses(const QString &group)
{
    return snapshotCheckPasses(group, QStringLiteral("accessibility"), knownAccessibilityFaults());
}
