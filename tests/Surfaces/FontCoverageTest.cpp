// Every language name the menus show can be drawn: each character has a glyph in the font Qt falls
// back to, none is the missing-glyph box, and the shaping of no script complains. Guards the fonts
// that scripts/install-deps puts on the machine.
#include "Models/Language.h"
#include "Models/MeetingLanguage.h"
#include "UI/Common/SurfaceStyle.h"
#include "Utilities/L10n.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>


namespace {

// Warnings Qt writes while laying text out ("OpenType support missing for …").
QStringList &caughtWarnings()
{
    static QStringList warnings;
    return warnings;
}
QtMessageHandler previousHandler = nullptr;
void catchWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg)
        caughtWarnings() << message;
    if (previousHandler)
        previousHandler(type, context, message);
}

struct Coverage {
    QStringList missing; // glyphs drawn as the missing-glyph box
    int glyphs = 0;
};

Coverage coverageOf(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    Coverage coverage;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            ++coverage.glyphs;
            if (!raw.isValid() || glyphs[i] == 0)
                coverage.missing << QStringLiteral("glyph %1 in \"%2\"").arg(i).arg(raw.familyName());
        }
    }
    return coverage;
}

TEST(FontCoverage, EveryLanguageNameInTheMenusHasAGlyphForEachCharacter)
{
    QStringList names;
    for (const Language &language : Language::supportedTargets())
        names << language.name << language.shortLabel;
    for (const MeetingLanguage &language : MeetingLanguage::all())
        names << language.name << language.englishName << MeetingLanguage::nameFor(language.code);
    ASSERT_TRUE(names.contains(QStringLiteral("ไทย")));
    ASSERT_TRUE(names.contains(QStringLiteral("हिन्दी")));

    caughtWarnings().clear();
    previousHandler = qInstallMessageHandler(catchWarnings);
    for (const QFont &font : {QApplication::font(), SurfaceStyle::font(13), SurfaceStyle::font(11, QFont::DemiBold)}) {
        for (const QString &name : names) {
            SCOPED_TRACE(name.toStdString());
            const Coverage coverage = coverageOf(name, font);
            EXPECT_GT(coverage.glyphs, 0);
            EXPECT_TRUE(coverage.missing.isEmpty())
                << "no installed font draws: " << coverage.missing.join(QStringLiteral(", ")).toStdString();
        }
    }
    qInstallMessageHandler(previousHandler);
    for (const QString &warning : caughtWarnings())
        EXPECT_FALSE(warning.contains(QStringLiteral("OpenType support missing"))) << warning.toStdString();
}

} // namespace
