/*
 * Builds a 48 px title bar: a small painted dot and a plain-text title sit in a horizontal row,
 * pushed to the left by a trailing stretch, over a painted background with a faint rule along the
 * bottom. The constructor and setTitle keep the label's text and the bar's accessible name equal.
 * The dot's visibility is the only other state the bar keeps.
 */
#include "UI/Common/TopAppBar.h"

#include "UI/Common/Theme.h"
#include "Utilities/L10n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

class LiveDot final : public QWidget {
public:
    explicit LiveDot(QWidget *parent) : QWidget(parent)
    {
        // The widget is square, so drawEllipse(rect()) in paintEvent gives a full 8 px circle.
        setFixedSize(8, 8);
        // Painted only: what it means is said in words.
        setAccessibleName(L("meeting.bubble.live"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::primaryContainer());
        p.drawEllipse(rect());
    }
};

} // namespace

TopAppBar::TopAppBar(const QString &title, bool showLiveDot, QWidget *parent)
    : QWidget(parent)
    , m_dot(new LiveDot(this))
    , m_title(new QLabel(title, this))
{
    // The height is fixed, but the width may grow, so a parent layout stretches the bar across the
    // page.
    setFixedHeight(48);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // With plain text, a title that contains angle brackets shows as written and is not taken as
    // rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Theme::font(13, QFont::DemiBold));
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, Theme::onSurface());
    m_title->setPalette(palette);
    auto *row = new QHBoxLayout(this);
    // Margins are 24 px on each side and the dot is 8 px from the title; the stretch added after
    // both keeps them at the left.
    row->setContentsMargins(24, 0, 24, 0);
    row->setSpacing(8);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    m_dot->setVisible(showLiveDot);
    setAccessibleName(title);
}

void TopAppBar::setTitle(const QString &title)
{
    m_title->setText(title);
    setAccessibleName(title);
}

QString TopAppBar::title() const { return m_title->text(); }

void TopAppBar::setShowLiveDot(bool show) { m_dot->setVisible(show); }

// This uses isHidden rather than isVisible, so the answer follows setShowLiveDot even while the
// bar itself is not shown.
bool TopAppBar::showsLiveDot() const { return !m_dot->isHidden(); }

void TopAppBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::surfaceContainerLow());
    // The line lies inside the bar, along its bottom edge.
    p.fillRect(QRect(0, height() - 1, width(), 1), Theme::withAlpha(Theme::outlineVariant(), 0.4));
}
