// The palette, the font scale, the page header and the card, and their independence of the desktop
// palette.
#include "UI/Common/Banner.h"
#include "UI/Common/KitButton.h"
#include "UI/Common/PageHeader.h"
#include "UI/Common/SectionCard.h"
#include "UI/Common/Theme.h"
#include "UI/Common/UiAnimation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Each token is compared by QColor::name(), which gives lowercase "#rrggbb" and ignores alpha, so
// the alpha and the colour spec are checked on their own. The count check makes a row that is
// dropped from the table fail instead of going unnoticed.
TEST(Theme, ColoursByHex)
{
    const struct {
        const char *token;
        QColor colour;
        const char *hex;
    } cases[] = {
        {"background", Theme::background(), "#f3fcef"},
        {"surface", Theme::surface(), "#f3fcef"},
        {"surfaceContainerLowest", Theme::surfaceContainerLowest(), "#ffffff"},
        {"surfaceContainerLow", Theme::surfaceContainerLow(), "#edf6ea"},
        {"surfaceContainer", Theme::surfaceContainer(), "#e8f0e4"},
        {"surfaceContainerHigh", Theme::surfaceContainerHigh(), "#e2ebde"},
        {"onSurface", Theme::onSurface(), "#161d16"},
        {"onSurfaceVariant", Theme::onSurfaceVariant(), "#3d4a3d"},
        {"outline", Theme::outline(), "#6d7b6c"},
        {"outlineVariant", Theme::outlineVariant(), "#bccbb9"},
        {"primary", Theme::primary(), "#006e2f"},
        {"primaryContainer", Theme::primaryContainer(), "#22c55e"},
        {"onPrimary", Theme::onPrimary(), "#ffffff"},
        {"secondary", Theme::secondary(), "#0058be"},
        {"secondaryContainer", Theme::secondaryContainer(), "#2170e4"},
        {"tertiary", Theme::tertiary(), "#9e4036"},
        {"tertiaryContainer", Theme::tertiaryContainer(), "#ff8b7c"},
        {"error", Theme::error(), "#ba1a1a"},
        {"errorContainer", Theme::errorContainer(), "#ffdad6"},
        {"inputBackground", Theme::inputBackground(), "#f3f4f6"},
        {"onSurfaceMuted", Theme::onSurfaceMuted(), "#6d7b6c"},
        {"primaryDark", Theme::primaryDark(), "#006e2f"},
        {"warning", Theme::warning(), "#ff8b00"},
        {"uncertainAmber", Theme::uncertainAmber(), "#eab308"},
        {"partialBlue", Theme::partialBlue(), "#3b82f6"},
        {"decisionPurple", Theme::decisionPurple(), "#a855f7"},
    };
    // Twenty-six rows. A token added to the table without raising this number fails here, and so
    // does a token that is removed.
    EXPECT_EQ(std::size(cases), 26u);
    for (const auto &c : cases) {
        EXPECT_EQ(c.colour.name(), QString::fromLatin1(c.hex)) << c.token;
        EXPECT_EQ(c.colour.alpha(), 255) << c.token;
        EXPECT_EQ(c.colour.spec(), QColor::Rgb) << c.token;
    }
    // Aliases compared as whole QColors: onSurfaceMuted must keep following outline (both
    // "#6d7b6c") and primaryDark must keep following primary, not merely print the same hex.
    EXPECT_EQ(Theme::onSurfaceMuted(), Theme::outline());
    EXPECT_EQ(Theme::primaryDark(), Theme::primary());
}

// pixelSize() is -1 for a font sized in points, so these checks also require every theme font to
// be sized in pixels. The family check ties each one to the application's font rather than to a
// fixed family.
TEST(Theme, FontsByPixelSize)
{
    const struct {
        const char *token;
        QFont font;
        int pixels;
        QFont::Weight weight;
    } cases[] = {
        {"h2", Theme::h2(), 24, QFont::DemiBold},       {"h3", Theme::h3(), 20, QFont::DemiBold},
        {"bodyLg", Theme::bodyLg(), 16, QFont::Normal}, {"bodyMd", Theme::bodyMd(), 14, QFont::Normal},
        {"bodySm", Theme::bodySm(), 13, QFont::Normal}, {"labelMd", Theme::labelMd(), 12, QFont::Medium},
        {"labelSm", Theme::labelSm(), 11, QFont::DemiBold},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.font.pixelSize(), c.pixels) << c.token;
        EXPECT_EQ(c.font.weight(), c.weight) << c.token;
        EXPECT_EQ(c.font.family(), QApplication::font().family()) << c.token;
    }
}

// The vertical gap between the card's title and its content, and the content's offset.
struct CardMeasure {
    int contentTop;
    int gap; // -1 without a title
};

// std::nullopt builds a card with no title label. An empty QString still builds one, as the test
// below relies on.
CardMeasure measureCard(std::optional<QString> title)
{
    SectionCard card(title);
    auto *content = new QLabel(QStringLiteral("content"));
    card.setContent(content);
    card.resize(400, 200);
    // The card is never shown, so its layout is activated by hand to give the children real
    // geometry before they are measured.
    card.layout()->activate();
    // QRect::bottom() is top + height - 1, so the extra 1 leaves only the empty rows between the
    // two. For example, a title ending at row 40 and content starting at 57 gives 57 - 40 - 1 =
    // 16.
    const int gap = card.titleLabel() ? content->geometry().top() - card.titleLabel()->geometry().bottom() - 1 : -1;
    return {content->geometry().top(), gap};
}

TEST(SectionCard, TitleGapAndPadding)
{
    const CardMeasure none = measureCard(std::nullopt);
    // With no title, the content sits directly at the card's 24-pixel top padding.
    EXPECT_EQ(none.contentTop, 24);
    EXPECT_EQ(none.gap, -1);

    const CardMeasure titled = measureCard(QStringLiteral("Audio"));
    EXPECT_EQ(titled.gap, 16);
    // The title line has a height of its own, so titled content lies below 24 + 16.
    EXPECT_GT(titled.contentTop, 24 + 16);

    // An empty title is still a title: its line and the 16 gap stay.
    const CardMeasure empty = measureCard(QString());
    EXPECT_EQ(empty.gap, 16);
    EXPECT_EQ(empty.contentTop, titled.contentTop);
}

// The column has zero margins, so the card should fill the page's 700 pixels exactly. Content
// aligned left lands on the card's 24-pixel inner padding.
TEST(SectionCard, TakesTheFullWidthWithContentAtTheLeadingEdge)
{
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    auto *card = new SectionCard(QStringLiteral("Title"));
    auto *content = new QLabel(QStringLiteral("x"));
    card->contentLayout()->addWidget(content, 0, Qt::AlignLeft);
    column->addWidget(card);
    page.resize(700, 300);
    column->activate();
    EXPECT_EQ(card->width(), 700);
    EXPECT_EQ(content->geometry().left(), 24);
}

TEST(PageHeader, PaddingAndOptionalSubtitle)
{
    PageHeader bare(QStringLiteral("Dictionary"));
    bare.resize(600, bare.sizeHint().height());
    bare.layout()->activate();
    EXPECT_EQ(bare.findChildren<QLabel *>().size(), 1);
    EXPECT_EQ(bare.subtitleLabel(), nullptr);
    EXPECT_EQ(bare.titleLabel()->geometry().topLeft(), QPoint(24, 24));
    // The size hint is the 24-pixel top padding, plus the title's own height, plus 12 pixels below
    // the title when there is no subtitle.
    EXPECT_EQ(bare.sizeHint().height(), 24 + bare.titleLabel()->sizeHint().height() + 12);
    EXPECT_EQ(bare.titleLabel()->font().pixelSize(), 18);
    EXPECT_EQ(bare.titleLabel()->textFormat(), Qt::PlainText);

    // The subtitle carries markup, so the plain-text check below proves the tags are shown
    // literally and not rendered as bold.
    PageHeader full(QStringLiteral("Settings"), QStringLiteral("<b>not bold</b>"));
    full.resize(600, full.sizeHint().height());
    full.layout()->activate();
    ASSERT_NE(full.subtitleLabel(), nullptr);
    // Same measure as in measureCard: 4 empty rows between the title's last row and the subtitle's
    // first.
    EXPECT_EQ(full.subtitleLabel()->geometry().top() - full.titleLabel()->geometry().bottom() - 1, 4);
    EXPECT_EQ(full.subtitleLabel()->font().pixelSize(), 12);
    EXPECT_EQ(full.subtitleLabel()->textFormat(), Qt::PlainText);
    // height minus (bottom + 1) is the padding left under the subtitle.
    EXPECT_EQ(full.height() - full.subtitleLabel()->geometry().bottom() - 1, 12);
}

// Polishing applies style and palette to the unshown widget, and activating the layout places its
// children. The magenta fill makes any area the widgets leave unpainted identical in both renders.
QImage renderKit(QWidget &root)
{
    root.ensurePolished();
    root.layout()->activate();
    QImage image(root.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    root.render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

TEST(Theme, ADarkApplicationPaletteChangesNoPixel)
{
    // The application palette is saved so it can be put back after the dark one. Otherwise every
    // later test in this process would run under the dark palette.
    const QPalette before = QApplication::palette();
    QWidget root;
    Theme::pinLightPalette(&root);
    auto *column = new QVBoxLayout(&root);
    column->addWidget(new PageHeader(QStringLiteral("Title"), QStringLiteral("Subtitle")));
    auto *card = new SectionCard(QStringLiteral("Card"));
    card->contentLayout()->addWidget(new KitButton(KitButton::Style::filled, QStringLiteral("Filled")));
    card->contentLayout()->addWidget(new KitButton(KitButton::Style::outlined, QStringLiteral("Outlined")));
    card->contentLayout()->addWidget(new KitButton(KitButton::Style::borderless, QStringLiteral("Borderless")));
    card->contentLayout()->addWidget(new KitButton(KitButton::Style::gradientCapsule, QStringLiteral("Capsule")));
    column->addWidget(card);
    auto *banner = new Banner({QStringLiteral("checkmark.circle.fill"), Theme::primary(),
                               Theme::withAlpha(Theme::primary(), 0.1), Theme::withAlpha(Theme::primary(), 0.35)});
    banner->setTitle(QStringLiteral("Payment complete."));
    column->addWidget(banner);
    root.resize(500, 520);
    const QImage light = renderKit(root);

    // Only the listed roles are made dark; the other roles keep QPalette's defaults.
    QPalette dark;
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::AlternateBase})
        dark.setColor(role, QColor(0x20, 0x20, 0x20));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(role, QColor(0xee, 0xee, 0xee));
    QApplication::setPalette(dark);
    const QImage darkImage = renderKit(root);
    QApplication::setPalette(before);

    // QImage equality compares every pixel, so any colour the kit took from the application
    // palette instead of its pinned light one fails here.
    EXPECT_EQ(light, darkImage);
}

} // namespace
