// Texts stand out from what they are drawn on: the contrast measure itself, the theme's text and
// background pairs, the shades the kit gives light hues, and disabled buttons as painted.
#include "UI/Common/Contrast.h"
#include "Models/BubblePalette.h"
#include "UI/Common/KitButton.h"
#include "UI/Common/SurfaceStyle.h"
#include "UI/Common/Theme.h"
#include "UI/Main/Pages/VoiceInput/VoiceInputPresentation.h"
#include "UI/Meeting/MeetingWidgets.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QImage>
#include <QWidget>

#include <cmath>

namespace {

TEST(Contrast, RatioFollowsTheRelativeLuminanceOfBothColours)
{
    const struct {
        QColor a, b;
        double ratio;
    } cases[] = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::black, 21.0},
        {QColor(0x77, 0x77, 0x77), Qt::white, 4.48},
        {QColor(0xFF, 0x8B, 0x00), Qt::white, 2.35},
        {QColor(0x33, 0x66, 0x99), QColor(0x33, 0x66, 0x99), 1.0},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(Contrast::ratio(c.a, c.b), c.ratio, 0.01) << c.a.name().toStdString() << " on " << c.b.name().toStdString();
    EXPECT_NEAR(Contrast::relativeLuminance(Qt::white), 1.0, 1e-9);
    EXPECT_NEAR(Contrast::relativeLuminance(Qt::black), 0.0, 1e-9);
    // Half-transparent black over white shows as a mid grey.
    EXPECT_EQ(Contrast::over(QColor(0, 0, 0, 128), Qt::white).name(), QStringLiteral("#7f7f7f"));
}

// The shade keeps the hue, goes no darker than it must, and leaves a readable colour alone.
TEST(Contrast, TextShadeDarkensOnlyAsFarAsNeeded)
{
    const QColor white(Qt::white);
    for (const QColor hue : {Theme::warning(), Theme::uncertainAmber(), Theme::primaryContainer(), Theme::partialBlue()}) {
        SCOPED_TRACE(hue.name().toStdString());
        for (const double minimum : {3.0, 4.5}) {
            const QColor shade = Contrast::textShade(hue, white, minimum);
            EXPECT_GE(Contrast::ratio(shade, white), minimum);
            if (Contrast::ratio(hue, white) >= minimum)
                EXPECT_EQ(shade, hue) << "changed a readable colour";
            else
                EXPECT_LT(Contrast::ratio(shade, white), minimum + 0.25) << "darker than needed";
            EXPECT_NEAR(shade.hslHue(), hue.hslHue(), 4);
        }
    }
    EXPECT_EQ(Contrast::textShade(Theme::onSurface(), white, 4.5), Theme::onSurface());
    EXPECT_EQ(Contrast::textMinimum(Theme::uncertainAmber()), 3.5);
    EXPECT_EQ(Contrast::textMinimum(Theme::warning()), 4.5);
    EXPECT_EQ(Contrast::textMinimum(Theme::primary()), 4.5);
}

// Every text colour of the theme against the backgrounds it is drawn on, with the least contrast
// each must keep. The light hues are drawn in their text shade (as the status pills and the
// outcome banners draw them) on their own tint.
TEST(Contrast, ThemeTextOnItsBackgrounds)
{
    const auto tint = [](const QColor &hue, qreal alpha, const QColor &under) {
        return Contrast::over(Theme::withAlpha(hue, alpha), under);
    };
    const auto shade = [](const QColor &hue, const QColor &background) {
        return Contrast::textShade(hue, background, Contrast::textMinimum(hue));
    };
    const QColor white = Theme::surfaceContainerLowest();
    const struct {
        const char *pair;
        QColor text;
        QColor background;
        double minimum;
    } cases[] = {
        {"onSurface on surface", Theme::onSurface(), Theme::surface(), 4.5},
        {"onSurface on card", Theme::onSurface(), white, 4.5},
        {"onSurface on surfaceContainerHigh", Theme::onSurface(), Theme::surfaceContainerHigh(), 4.5},
        {"onSurfaceVariant on surface", Theme::onSurfaceVariant(), Theme::surface(), 4.5},
        {"onSurfaceMuted on card", Theme::onSurfaceMuted(), white, 4.4},
        {"onSurfaceMuted on surface", Theme::onSurfaceMuted(), Theme::surface(), 4.2},
        {"onSurfaceMuted on surfaceContainerLow", Theme::onSurfaceMuted(), Theme::surfaceContainerLow(), 4.0},
        // A caption still to come, on a bubble faded to 75 % over the page as unfinished.
        {"pending caption on a faded bubble", tint(Theme::onSurfaceVariant(), 0.75, Theme::surface()),
         tint(Theme::surfaceContainerHigh(), 0.75, Theme::surface()), 3.5},
        {"primary on card", Theme::primary(), white, 4.5},
        {"onPrimary on primary", Theme::onPrimary(), Theme::primary(), 4.5},
        {"secondary on card", Theme::secondary(), white, 4.5},
        {"error on card", Theme::error(), white, 4.5},
        {"error on errorContainer", Theme::error(), Theme::errorContainer(), 4.5},
        // Status pills: the status hue at 12 % on a card, the label in its shade.
        {"pending pill", shade(Theme::warning(), tint(Theme::warning(), 0.12, white)), tint(Theme::warning(), 0.12, white), 4.5},
        {"uncertain pill", shade(Theme::uncertainAmber(), tint(Theme::uncertainAmber(), 0.12, white)), tint(Theme::uncertainAmber(), 0.12, white), 3.0},
        {"calling pill", shade(Theme::secondaryContainer(), tint(Theme::secondaryContainer(), 0.12, white)), tint(Theme::secondaryContainer(), 0.12, white), 4.5},
        {"partial pill", shade(Theme::partialBlue(), tint(Theme::partialBlue(), 0.12, white)), tint(Theme::partialBlue(), 0.12, white), 4.5},
        {"decision pill", shade(Theme::decisionPurple(), tint(Theme::decisionPurple(), 0.12, white)), tint(Theme::decisionPurple(), 0.12, white), 4.5},
        {"cancelled pill", shade(Theme::outline(), tint(Theme::outline(), 0.12, white)), tint(Theme::outline(), 0.12, white), 4.5},
        // The outcome banners' headings, on the banner's tint over the page.
        {"uncertain heading", shade(Theme::uncertainAmber(), tint(Theme::uncertainAmber(), 0.12, Theme::background())),
         tint(Theme::uncertainAmber(), 0.12, Theme::background()), 3.0},
        {"partial heading", shade(Theme::partialBlue(), tint(Theme::partialBlue(), 0.10, Theme::background())),
         tint(Theme::partialBlue(), 0.10, Theme::background()), 4.5},
    };
    for (const auto &c : cases)
        EXPECT_GE(Contrast::ratio(c.text, c.background), c.minimum) << c.pair << ": " << c.text.name().toStdString();

    // The hues themselves, as they were drawn before, could not be read there.
    EXPECT_LT(Contrast::ratio(Theme::warning(), tint(Theme::warning(), 0.12, white)), 3.0);
    EXPECT_LT(Contrast::ratio(Theme::uncertainAmber(), tint(Theme::uncertainAmber(), 0.12, Theme::background())), 3.0);
}

// Coloured texts on light backgrounds, each in the shade of its hue the view draws it in: every one
// reaches the least contrast its hue is given (4.5:1, 3.5:1 for ambers) and keeps its hue; the hue
// itself did not reach it there.
TEST(Contrast, ColouredTextsOnLightBackgroundsInTheirShade)
{
    const auto tint = [](const QColor &hue, qreal alpha, const QColor &under) {
        return Contrast::over(Theme::withAlpha(hue, alpha), under);
    };
    const QColor page = Theme::surface();
    const QColor card = Theme::surfaceContainerLowest();
    const QColor window = Theme::System::windowBackground();
    const QColor practiceSample = tint(SurfaceStyle::talwenGreen(), 0.08, window);
    const struct {
        const char *text;
        QColor hue;
        QColor background;
    } cases[] = {
        {"tray title and Pro badge, green", SurfaceStyle::talwenGreen(), page},
        {"tray title on a system window", SurfaceStyle::talwenGreen(), window},
        {"tray card minutes used up, orange", SurfaceStyle::orange(), card},
        {"overlay referral line, green", SurfaceStyle::talwenGreen(), page},
        {"overlay fair-use and upgrade lines, orange", SurfaceStyle::orange(), page},
        {"overlay error, red at 90 %", SurfaceStyle::withAlpha(SurfaceStyle::red(), 0.9), window},
        {"overlay transcript, grey at 70 %", SurfaceStyle::withAlpha(SurfaceStyle::gray(), 0.7), page},
        {"polish mode name", VoiceInputPresentation::modeBlock(TranscriptionMode::polish).tint, card},
        {"translate mode name", VoiceInputPresentation::modeBlock(TranscriptionMode::translate).tint, card},
        {"meeting language label, orange speaker", accent(BubblePalette::orange), page},
        {"meeting live badge, red at 80 %", Theme::withAlpha(MeetingStyle::liveRed(), 0.8), page},
        {"meeting translation failed, orange", Theme::System::orange(), page},
        {"onboarding granted and mic passed, green", SurfaceStyle::talwenGreen(), window},
        {"onboarding practice sample, green", SurfaceStyle::talwenGreen(), practiceSample},
        {"onboarding mode warning, orange", SurfaceStyle::orange(), window},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QColor shown = Contrast::over(c.hue, c.background);
        const QColor drawn = SurfaceStyle::textShade(c.hue, c.background);
        EXPECT_LT(Contrast::ratio(shown, c.background), Contrast::textMinimum(c.hue)) << "readable as it was";
        EXPECT_GE(Contrast::ratio(drawn, c.background), Contrast::textMinimum(c.hue)) << drawn.name().toStdString();
        EXPECT_LT(Contrast::ratio(drawn, c.background), Contrast::textMinimum(c.hue) + 0.25) << "darker than needed";
        EXPECT_NEAR(drawn.hslHue(), shown.hslHue(), 4) << drawn.name().toStdString();
    }
    // A light hue that already reads is left alone, and so is any text on a dark desktop theme.
    EXPECT_EQ(SurfaceStyle::textShade(Theme::primary(), card), Theme::primary());
    EXPECT_EQ(SurfaceStyle::textShade(SurfaceStyle::orange(), QColor(0x1E, 0x1E, 0x1E)), SurfaceStyle::orange());
    EXPECT_EQ(SurfaceStyle::textShade(SurfaceStyle::talwenGreen(), QColor(0x30, 0x30, 0x30)), SurfaceStyle::talwenGreen());
}

// The pixel of the button's picture that stands out most from `fill`.
double strongestContrast(const QImage &image, const QRect &area, const QColor &fill)
{
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, Contrast::ratio(image.pixelColor(x, y), fill));
    return best;
}

// A disabled button is faded, yet its label reads at 3:1 at least against what is behind it, in
// every style and tint the views use (white on pale green was 1.4:1).
TEST(Contrast, DisabledButtonLabelsStayReadable)
{
    const struct {
        const char *name;
        KitButton::Style style;
        QColor tint;
    } cases[] = {
        {"filled primaryContainer", KitButton::Style::filled, Theme::primaryContainer()},
        {"filled primary", KitButton::Style::filled, Theme::primary()},
        {"filled error", KitButton::Style::filled, Theme::error()},
        {"gradient", KitButton::Style::gradientCapsule, Theme::primary()},
        {"outlined primary", KitButton::Style::outlined, Theme::primary()},
        {"outlined outline", KitButton::Style::outlined, Theme::outline()},
        {"borderless secondary", KitButton::Style::borderless, Theme::secondary()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QColor page : {Theme::surfaceContainerLowest(), Theme::surface()}) {
            QWidget parent;
            parent.setAutoFillBackground(true);
            QPalette palette = parent.palette();
            palette.setColor(QPalette::Window, page);
            parent.setPalette(palette);
            auto *row = new QHBoxLayout(&parent);
            row->setContentsMargins(10, 10, 10, 10);
            auto *button = new KitButton(c.style, QStringLiteral("Add word"), &parent);
            button->setTint(c.tint);
            button->setFont(Theme::font(13, QFont::DemiBold));
            button->setFixedHeight(38);
            row->addWidget(button);
            button->setEnabled(false);
            parent.resize(200, 58);
            const QImage image = parent.grab().toImage();
            const QRect shape = button->geometry();
            // The fill, where no text is: the middle of the padding at the button's leading edge.
            const QColor fill = image.pixelColor(shape.left() + 6, shape.center().y());
            const QRect label = shape.adjusted(14, 8, -14, -8);
            EXPECT_GE(strongestContrast(image, label, fill), 3.0) << "on " << page.name().toStdString();
        }
    }
}

} // namespace
