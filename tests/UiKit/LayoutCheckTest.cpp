// The layout check itself: what it lets pass and what it names, on small windows built to show one
// case each.
#include "support/LayoutCheck.h"

#include "UI/Common/ElidedLabel.h"
#include "UI/Common/Theme.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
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

} // namespace
