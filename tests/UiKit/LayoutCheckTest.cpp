// The layout check itself: what it lets pass and what it names, on small windows built to show one
// case each.
#include "support/LayoutCheck.h"

#include "UI/Common/ChipButton.h"
#include "UI/Common/ElidedLabel.h"
#include "UI/Common/KitButton.h"
#include "UI/Common/Overlay.h"
#include "UI/Common/PaintedTitle.h"
#include "UI/Common/Theme.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include <functional>
#include <memory>

namespace {

const QString longTerm = QStringLiteral("A rather long phrase that someone keeps in their dictionary to see how it is cut");

// A window that paints its own background as a rectangle with rounded corners, cut to that shape
// when it is `shaped`.
class PaintedWindow final : public QWidget {
public:
    PaintedWindow(qreal radius, bool shaped) : m_radius(radius), m_shaped(shaped) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(shape(), Qt::white);
    }
    void resizeEvent(QResizeEvent *) override
    {
        if (m_shaped)
            setMask(QRegion(shape().toFillPolygon().toPolygon()));
    }

private:
    QPainterPath shape() const
    {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        return path;
    }

    qreal m_radius;
    bool m_shaped;
};

// A row 160 px wide holding `label` beside a 24 px button stand-in.
std::unique_ptr<QWidget> rowWith(QLabel *label)
{
    auto row = std::make_unique<PaintedWindow>(0, false);
    auto *layout = new QHBoxLayout(row.get());
    layout->setContentsMargins(0, 0, 0, 0);
    label->setParent(row.get());
    layout->addWidget(label, 1);
    auto *after = new QWidget(row.get());
    after->setFixedSize(24, 24);
    layout->addWidget(after);
    row->resize(160, 40);
    return row;
}

// A 200 px window filled by a scroll area whose content needs 400 px.
std::unique_ptr<QWidget> scrollWith(Qt::ScrollBarPolicy across)
{
    auto window = std::make_unique<PaintedWindow>(0, false);
    auto *layout = new QHBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *area = new QScrollArea(window.get());
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(across);
    auto *content = new QWidget;
    content->setMinimumSize(400, 40);
    area->setWidget(content);
    layout->addWidget(area);
    window->resize(200, 120);
    return std::unique_ptr<QWidget>(std::move(window));
}

TEST(LayoutCheck, PassesWhatIsMeantAndNamesWhatIsCut)
{
    const struct {
        const char *name;
        std::function<std::unique_ptr<QWidget>()> build;
        bool faulty;
        const char *fault; // a part of the fault's line
    } cases[] = {
        // Outside its rounded shape a window shows nothing, so nothing there is unpainted; the
        // same corners of an unshaped window are.
        {"rounded window with its mask", [] {
             auto window = std::make_unique<PaintedWindow>(16, true);
             window->resize(200, 200);
             return std::unique_ptr<QWidget>(std::move(window));
         }, false, ""},
        {"rounded window without a mask", [] {
             auto window = std::make_unique<PaintedWindow>(16, false);
             window->resize(200, 200);
             return std::unique_ptr<QWidget>(std::move(window));
         }, true, "pixels unpainted"},
        // A label meant to elide passes where it cuts, at the end or in the middle.
        {"label eliding at the end", [] {
             return rowWith(new ElidedLabel(Theme::font(14), Qt::black));
         }, false, ""},
        {"label eliding in the middle", [] {
             auto *label = new ElidedLabel(Theme::font(14), Qt::black);
             label->setElideMode(Qt::ElideMiddle);
             return rowWith(label);
         }, false, ""},
        // A plain label squeezed below its text is cut.
        {"plain label squeezed", [] {
             auto *label = new QLabel;
             label->setFont(Theme::font(14));
             label->setMinimumWidth(0);
             label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
             return rowWith(label);
         }, true, "is cut"},
        // A scroll area's content wider than its viewport is cut off unless the area scrolls across.
        {"content too wide, no scrolling across", [] { return scrollWith(Qt::ScrollBarAlwaysOff); }, true,
         "does not scroll across"},
        {"content too wide, scrolling across", [] { return scrollWith(Qt::ScrollBarAsNeeded); }, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> window = c.build();
        for (QLabel *label : window->findChildren<QLabel *>())
            label->setText(longTerm);
        window->show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        const QStringList faults = LayoutCheck::run(window.get());
        if (!c.faulty) {
            EXPECT_EQ(faults, QStringList());
            continue;
        }
        ASSERT_EQ(faults.size(), 1) << faults.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(faults.first().contains(QLatin1String(c.fault))) << faults.first().toStdString();
    }
}

// A widget that paints a title as it is told to and says so, for the cases no kit class shows
// on its own.
class TitleStandIn final : public QWidget, public PaintedTitle {
public:
    TitleStandIn(Painted painted, QSize size, QColor colour = Qt::black, QColor fill = Qt::white)
        : m_painted(std::move(painted)), m_colour(colour), m_fill(fill)
    {
        setFixedSize(size);
    }
    Painted paintedTitle() const override { return m_painted; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_fill);
        painter.setFont(m_painted.font);
        painter.setPen(m_colour);
        painter.drawText(m_painted.room, Qt::AlignLeft | Qt::AlignVCenter, m_painted.shown);
    }

private:
    Painted m_painted;
    QColor m_colour;
    QColor m_fill;
};

// A widget that says it paints all of itself and paints its left half.
class HalfOpaque final : public QWidget {
public:
    explicit HalfOpaque(bool whole) : m_whole(whole)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(60, 30);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(m_whole ? rect() : QRect(0, 0, width() / 2, height()), Qt::white);
    }

private:
    bool m_whole;
};

// A 300 × 120 window painted white, with a row along its top that `fill` fills.
ChipButton::Look filledChip()
{
    ChipButton::Look look;
    look.fill = Theme::primary();
    return look;
}

std::unique_ptr<QWidget> rowOf(const std::function<void(QWidget *, QHBoxLayout *)> &fill)
{
    auto window = std::make_unique<PaintedWindow>(0, false);
    auto *layout = new QHBoxLayout(window.get());
    layout->setContentsMargins(8, 8, 8, 8);
    fill(window.get(), layout);
    layout->addStretch(1);
    window->resize(300, 120);
    return std::unique_ptr<QWidget>(std::move(window));
}

QLabel *labelOf(const QString &text, QColor colour = Qt::black)
{
    auto *label = Theme::label(text, Theme::font(14), colour);
    return label;
}

PaintedTitle::Painted titleOf(const QString &whole, const QString &shown, QRectF room, bool mayElide = false)
{
    return {whole, shown, room, Theme::font(13), mayElide};
}

// Two 80 × 30 boxes, the second 40 px right of the first (so half over it), the second marked
// as meant to cover or not.
std::unique_ptr<QWidget> twoBoxes(bool marked)
{
    auto window = std::make_unique<PaintedWindow>(0, false);
    auto *lower = new QWidget(window.get());
    lower->setGeometry(10, 10, 80, 30);
    auto *upper = new QWidget(window.get());
    upper->setObjectName(QStringLiteral("upper"));
    upper->setGeometry(50, 10, 80, 30);
    if (marked)
        Overlay::markCovering(upper);
    window->resize(200, 60);
    return std::unique_ptr<QWidget>(std::move(window));
}

TEST(LayoutCheck, SeesCoveredSiblingsPaintedTitlesEmptyBandsAndFaintText)
{
    const QFont font = Theme::font(13);
    const qreal advance = QFontMetricsF(font).horizontalAdvance(QStringLiteral("Schedule the call"));
    const QString half = QFontMetricsF(font).elidedText(QStringLiteral("Schedule the call"), Qt::ElideRight, advance / 2);
    const struct {
        const char *name;
        std::function<std::unique_ptr<QWidget>()> build;
        const char *fault; // a part of the one fault's line; empty: none
        bool surface = false; // checked as a window that need not be opaque everywhere
    } cases[] = {
        // A sibling over another: a fault unless it says it is meant to cover.
        {"box half over its sibling", [] { return twoBoxes(false); }, "upper covers its sibling QWidget#0: (50,10) 40x30"},
        {"overlay over its sibling", [] { return twoBoxes(true); }, ""},
        {"boxes side by side", [] {
             return rowOf([](QWidget *, QHBoxLayout *row) {
                 for (int i = 0; i < 3; ++i) {
                     auto *box = new QWidget;
                     box->setFixedSize(40, 30);
                     row->addWidget(box);
                 }
             });
         }, ""},
        // Painted titles: buttons never elide; a picker's face may, but not with room to spare;
        // a title must lie inside its widget.
        {"chip button at its size", [] {
             return rowOf([](QWidget *, QHBoxLayout *row) { row->addWidget(new ChipButton(QStringLiteral("Retry"), filledChip())); });
         }, ""},
        {"chip button squeezed", [] {
             return rowOf([](QWidget *, QHBoxLayout *row) {
                 auto *chip = new ChipButton(QStringLiteral("Retry the upload"), filledChip());
                 chip->setFixedWidth(chip->sizeHint().width() - 20);
                 row->addWidget(chip);
             });
         }, "paints its title cut"},
        {"kit button squeezed", [] {
             return rowOf([](QWidget *, QHBoxLayout *row) {
                 auto *button = new KitButton(KitButton::Style::filled, QStringLiteral("Upgrade to Pro now"));
                 button->setFixedWidth(button->sizeHint().width() - 30);
                 row->addWidget(button);
             });
         }, "paints its title elided"},
        {"title elided on a button", [=] {
             return rowOf([=](QWidget *, QHBoxLayout *row) {
                 row->addWidget(new TitleStandIn(titleOf(QStringLiteral("Schedule the call"), half, {0, 0, advance / 2, 30}), {200, 30}));
             });
         }, "paints its title elided as"},
        {"entry elided on a narrow picker", [=] {
             return rowOf([=](QWidget *, QHBoxLayout *row) {
                 row->addWidget(new TitleStandIn(titleOf(QStringLiteral("Schedule the call"), half, {0, 0, advance / 2, 30}, true), {200, 30}));
             });
         }, ""},
        {"entry elided with room to spare", [=] {
             return rowOf([=](QWidget *, QHBoxLayout *row) {
                 row->addWidget(new TitleStandIn(titleOf(QStringLiteral("Schedule the call"), QStringLiteral("Schedule th…"), {0, 0, advance + 4, 30}, true), {200, 30}));
             });
         }, "though it fits"},
        {"entry elided shorter than its room", [=] {
             return rowOf([=](QWidget *, QHBoxLayout *row) {
                 row->addWidget(new TitleStandIn(titleOf(QStringLiteral("Schedule the call"), QStringLiteral("Sch…"), {0, 0, advance - 4, 30}, true), {200, 30}));
             });
         }, "is painted elided as \"Sch…\" where \"Schedule the"},
        {"title past the widget's edge", [=] {
             return rowOf([=](QWidget *, QHBoxLayout *row) {
                 row->addWidget(new TitleStandIn(titleOf(QStringLiteral("Schedule the call"), QStringLiteral("Schedule the call"), {-20, 0, advance + 1, 30}), {int(advance) + 10, 30}));
             });
         }, "paints its title cut"},
        {"title whole in its widget", [=] {
             return rowOf([=](QWidget *, QHBoxLayout *row) {
                 row->addWidget(new TitleStandIn(titleOf(QStringLiteral("Schedule the call"), QStringLiteral("Schedule the call"), {4, 0, advance + 1, 30}), {int(advance) + 10, 30}));
             });
         }, ""},
        // A text ending in "…" of its own is held to its size like any other.
        {"own ellipsis, squeezed", [] {
             return rowOf([](QWidget *, QHBoxLayout *row) {
                 auto *label = labelOf(QStringLiteral("Connecting to the meeting service…"));
                 label->setFixedWidth(80);
                 row->addWidget(label);
             });
         }, "is cut"},
        {"own ellipsis, whole", [] {
             return rowOf([](QWidget *, QHBoxLayout *row) { row->addWidget(labelOf(QStringLiteral("Connecting…"))); });
         }, ""},
        {"eliding label with own ellipsis, whole", [] {
             return rowOf([](QWidget *, QHBoxLayout *row) {
                 auto *label = new ElidedLabel(Theme::font(14), Qt::black);
                 label->setText(QStringLiteral("Connecting…"));
                 row->addWidget(label, 1);
             });
         }, ""},
        // Bands nothing paints: room in a layout drawn as nothing, and a widget that says it
        // paints all of itself but does not.
        {"faded-out notice keeping its room", [] {
             return rowOf([](QWidget *, QHBoxLayout *row) {
                 auto *notice = labelOf(QStringLiteral("Switched"));
                 notice->setObjectName(QStringLiteral("notice"));
                 auto *fade = new QGraphicsOpacityEffect(notice);
                 fade->setOpacity(0);
                 notice->setGraphicsEffect(fade);
                 row->addWidget(notice);
             });
         }, "notice takes"},
        {"notice shown", [] {
             return rowOf([](QWidget *, QHBoxLayout *row) {
                 auto *notice = labelOf(QStringLiteral("Switched"));
                 notice->setGraphicsEffect(new QGraphicsOpacityEffect(notice));
                 row->addWidget(notice);
             });
         }, ""},
        {"opaque widget painting half, in a window", [] {
             return rowOf([](QWidget *, QHBoxLayout *row) { row->addWidget(new HalfOpaque(false)); });
         }, "900 pixels unpainted"},
        {"opaque widget painting half, on a surface", [] {
             return rowOf([](QWidget *, QHBoxLayout *row) { row->addWidget(new HalfOpaque(false)); });
         }, "paints as opaque but leaves 900 of its pixels unpainted", true},
        {"opaque widget painting whole, on a surface", [] {
             return rowOf([](QWidget *, QHBoxLayout *row) { row->addWidget(new HalfOpaque(true)); });
         }, "", true},
        // Contrast: text under 3:1 against what it is drawn on, measured close to the line.
        {"grey 2.85:1 on white", [] {
             return rowOf([](QWidget *, QHBoxLayout *row) { row->addWidget(labelOf(QStringLiteral("Waiting"), QColor(0x99, 0x99, 0x99))); });
         }, "has text at 2.85:1 contrast (#999999 on #ffffff)"},
        {"grey 3.03:1 on white", [] {
             return rowOf([](QWidget *, QHBoxLayout *row) { row->addWidget(labelOf(QStringLiteral("Waiting"), QColor(0x94, 0x94, 0x94))); });
         }, ""},
        {"amber on pale amber", [] {
             return rowOf([](QWidget *, QHBoxLayout *row) {
                 auto *label = labelOf(QStringLiteral("Uncertain"), QColor(0xf5, 0x9e, 0x0b));
                 label->setAutoFillBackground(true);
                 QPalette palette = label->palette();
                 palette.setColor(QPalette::Window, QColor(0xff, 0xf7, 0xe6));
                 label->setPalette(palette);
                 row->addWidget(label);
             });
         }, "has text at"},
        {"white title on a pale button", [=] {
             return rowOf([=](QWidget *, QHBoxLayout *row) {
                 row->addWidget(new TitleStandIn(titleOf(QStringLiteral("Add"), QStringLiteral("Add"), {8, 0, 60, 30}), {80, 30}, Qt::white, QColor(0xa7, 0xe8, 0xbd)));
             });
         }, "has text at 1.4"},
        {"white title on a dark button", [=] {
             return rowOf([=](QWidget *, QHBoxLayout *row) {
                 row->addWidget(new TitleStandIn(titleOf(QStringLiteral("Add"), QStringLiteral("Add"), {8, 0, 60, 30}), {80, 30}, Qt::white, Theme::primary()));
             });
         }, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> window = c.build();
        window->show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        LayoutCheck::Options options;
        options.opaque = !c.surface;
        const QStringList faults = LayoutCheck::run(window.get(), options);
        if (QLatin1String(c.fault).isEmpty()) {
            EXPECT_EQ(faults, QStringList());
            continue;
        }
        ASSERT_EQ(faults.size(), 1) << faults.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(faults.first().contains(QString::fromUtf8(c.fault))) << faults.first().toStdString();
    }
}

} // namespace
