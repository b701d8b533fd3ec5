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
// fault>" ("*" for every state the fault shows in). An entry goes when its fault is fixed.
inline const QStringList &knownLayoutFaultsLeftToPageWork()
{
    static const QStringList faults = {
        // Text under 3:1 left for a decision on the palette: white (or near-white)
        // titles and figures on the primary container green (#22C55E, 2.28:1), on the WeChat button's
        // green (#35CA7C) or on an own caption
        // bubble faded as unfinished, which only a darker fill would mend; and the tray's mode card
        // labels measured against the polish lime (#A3E636), in which no text of the card is drawn.
        QStringLiteral("*\tMainAppView/signedInLayout/QWidget#0/pageArea/VoiceInputPage#0/QScrollArea#0/qt_scrollarea_viewport/QWidget#0/QWidget#0/heroCard/QWidget#0/QLabel#0 has text at "), // #def6e7 on #22c55e
        QStringLiteral("*\tMainAppView/signedInLayout/QWidget#0/pageArea/VoiceInputPage#0/QScrollArea#0/qt_scrollarea_viewport/QWidget#0/QWidget#0/heroCard/QWidget#0/QLabel#1 has text at "), // #ffffff on #22c55e
        QStringLiteral("*\tMainAppView/signedInLayout/QWidget#0/pageArea/VoiceInputPage#0/QScrollArea#0/qt_scrollarea_viewport/QWidget#0/QWidget#0/heroCard/QWidget#0/QLabel#2 has text at "), // #def6e7 on #22c55e
        QStringLiteral("*\tMainAppView/signedInLayout/QWidget#0/pageArea/VoiceInputPage#0/QScrollArea#0/qt_scrollarea_viewport/QWidget#0/QWidget#0/heroCard/QWidget#1/QLabel#0 has text at "), // #def6e7 on #22c55e
        QStringLiteral("*\tMainAppView/signedInLayout/QWidget#0/pageArea/VoiceInputPage#0/QScrollArea#0/qt_scrollarea_viewport/QWidget#0/QWidget#0/heroCard/QWidget#1/QLabel#1 has text at "), // #ffffff on #22c55e
        QStringLiteral("*\tMainAppView/signedInLayout/QWidget#0/pageArea/VoiceInputPage#0/QScrollArea#0/qt_scrollarea_viewport/QWidget#0/QWidget#0/heroCard/QWidget#1/QLabel#2 has text at "), // #def6e7 on #22c55e
        QStringLiteral("*\tMainAppView/signedInLayout/QWidget#0/pageArea/VoiceInputPage#0/QScrollArea#0/qt_scrollarea_viewport/QWidget#0/QWidget#0/heroCard/QLabel#0 has text at "), // #def6e7 on #22c55e
        QStringLiteral("*\tTopUpPickerView/topUpPack:com.talwen.topup.meeting.1200min/topUpRecommended has text at "), // #fefffe on #22c55e
        QStringLiteral("*\tTopUpPickerView/topUpPurchase has text at "), // #ffffff on #22c55e
        QStringLiteral("*\tDictionaryPage/QScrollArea#0/qt_scrollarea_viewport/QWidget#0/QWidget#0/RoundedSurface#0/dictionaryAdd has text at "), // #ffffff on #22c55e
        QStringLiteral("*\tsheetWindow/sheetHost/sheetCard/PhoneSignInSheet/loginButton has text at "), // #ffffff on #22c55e
        QStringLiteral("*\tMainAppView/OnboardingView/onboardingStepArea/PermissionsStepView/permissionGrantButton has text at "), // #ffffff on #22c55e
        QStringLiteral("*\tQWidget/MeetingPage/meetingReviewView/QWidget#0/reviewHeaderCard/reviewDone/QLabel#0 has text at "), // #ffffff on #22c55e
        QStringLiteral("*\tOnboardingView/onboardingForward has text at "), // #ffffff on #22c55e
        QStringLiteral("*\tMainAppView/OnboardingView/onboardingForward has text at "), // #ffffff on #22c55e
        QStringLiteral("*\tLoginView/QWidget#0/weChatButton has text at "), // #d6f4e4 on #35ca7c
        QStringLiteral("*\tMainAppView/LoginView/QWidget#0/weChatButton has text at "), // #d6f4e4 on #35ca7c
        QStringLiteral("*\tOnboardingView/onboardingStepArea/LoginView/QWidget#0/weChatButton has text at "), // #d6f4e4 on #35ca7c
        QStringLiteral("*\tOnboardingView/onboardingStepArea/PermissionsStepView/permissionGrantButton has text at "), // #ffffff on #22c55e
        QStringLiteral("*\tOnboardingView/onboardingStepArea/RecordHotkeyStepView/hotkeyConfirm has text at "), // #ffffff on #22c55e
        QStringLiteral("*\tOnboardingView/onboardingStepArea/ModeHotkeyStepView/hotkeyConfirm has text at "), // #ffffff on #22c55e
        QStringLiteral("*\tMenuBarView/QWidget#0/ChipButton#0 has text at "), // #f8fdfa on #22c55e
        QStringLiteral("*\tQWidget/RecordingOverlayView#0/QWidget#0/QWidget#2/ChipButton#0 has text at "), // #ffffff on #22c55e
        QStringLiteral("*\tMenuBarView/QWidget#2/ModeCard#1/QLabel#1 has text at "), // #a3e636 on #ffffff
        QStringLiteral("*\tMenuBarView/QWidget#2/ModeCard#1/QLabel#2 has text at "), // #a3e636 on #ffffff
        QStringLiteral("*\tTranslationCallPage/QWidget#0/QStackedWidget#0/QScrollArea#0/qt_scrollarea_viewport/QWidget#0/QWidget#0/QWidget#0/CallButton#0 has text at "), // #ffffff on #22c55e
        QStringLiteral("*\tTranslationCallPage/QWidget#0/QStackedWidget#0/QWidget#2/captionStream/qt_scrollarea_viewport/lazyColumn/QWidget#1/QWidget#0/QLabel#0 has text at "), // #ffffff on #37ca6c
        QStringLiteral("*\tTranslationCallPage/QWidget#0/QStackedWidget#0/QWidget#2/captionStream/qt_scrollarea_viewport/lazyColumn/QWidget#1/QWidget#0/QLabel#1 has text at "), // #f2fbf5 on #37ca6c
        QStringLiteral("*\tTranslationCallPage/QWidget#0/QStackedWidget#0/QWidget#2/captionStream/qt_scrollarea_viewport/lazyColumn/QWidget#3/QWidget#0/QLabel#0 has text at "), // #fcfefb on #66d78e
        QStringLiteral("*\tTranslationCallPage/QWidget#0/QStackedWidget#0/QWidget#2/captionStream/qt_scrollarea_viewport/lazyColumn/QWidget#3/QWidget#0/QLabel#1 has text at "), // #b8ecc8 on #66d78e
        QStringLiteral("*\tTranslationCallPage/QWidget#0/QStackedWidget#0/QWidget#2/QWidget#0/ChipButton#0 has text at "), // #ffffff on #22c55e
        QStringLiteral("*\tVoiceInputPage/QScrollArea#0/qt_scrollarea_viewport/QWidget#0/QWidget#0/heroCard/QWidget#0/QLabel#0 has text at "), // #def6e7 on #22c55e
        QStringLiteral("*\tVoiceInputPage/QScrollArea#0/qt_scrollarea_viewport/QWidget#0/QWidget#0/heroCard/QWidget#0/QLabel#1 has text at "), // #ffffff on #22c55e
        QStringLiteral("*\tVoiceInputPage/QScrollArea#0/qt_scrollarea_viewport/QWidget#0/QWidget#0/heroCard/QWidget#0/QLabel#2 has text at "), // #def6e7 on #22c55e
        QStringLiteral("*\tVoiceInputPage/QScrollArea#0/qt_scrollarea_viewport/QWidget#0/QWidget#0/heroCard/QWidget#1/QLabel#0 has text at "), // #def6e7 on #22c55e
        QStringLiteral("*\tVoiceInputPage/QScrollArea#0/qt_scrollarea_viewport/QWidget#0/QWidget#0/heroCard/QWidget#1/QLabel#1 has text at "), // #ffffff on #22c55e
        QStringLiteral("*\tVoiceInputPage/QScrollArea#0/qt_scrollarea_viewport/QWidget#0/QWidget#0/heroCard/QWidget#1/QLabel#2 has text at "), // #def6e7 on #22c55e
        QStringLiteral("*\tVoiceInputPage/QScrollArea#0/qt_scrollarea_viewport/QWidget#0/QWidget#0/heroCard/QLabel#0 has text at "), // #def6e7 on #22c55e
        QStringLiteral("*\tsheetWindow/sheetHost/sheetCard/PhoneBindSheet#0/confirm has text at "), // #ffffff on #22c55e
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
            const QString fault = line.section(QLatin1Char('\t'), 1);
            if (std::any_of(known.begin(), known.end(), [&](const QString &entry) {
                    return entry.startsWith(QLatin1String("*\t")) ? fault.startsWith(entry.mid(2)) : line.startsWith(entry);
                }))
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
    };
    return faults;
}

// The accessibility check over every state of `group`: roles, names, states and actions.
inline ::testing::AssertionResult accessibilityCheckPasses(const QString &group)
{
    return snapshotCheckPasses(group, QStringLiteral("accessibility"), knownAccessibilityFaults());
}

// The picture check over every state of `group`: each picture is drawn as the window paints itself
// on screen, and shows the part its state is named for.
inline ::testing::AssertionResult pictureCheckPasses(const QString &group)
{
    return snapshotCheckPasses(group, QStringLiteral("picture"), {});
}
