/*
 * Draws the home screen's history button: a clock symbol, a fixed label and a count badge, laid
 * out in a PanelButton. The constructor builds the children and then passes its initial count
 * through setCount, the same path later updates take. BadgeLabel paints its own green capsule and
 * then lets QLabel draw the text over it.
 */
#include "UI/Meeting/HistoryEntryButton.h"

#include "UI/Common/Theme.h"
#include "UI/Meeting/MeetingPresentation.h"
#include "Utilities/L10n.h"

#include <QLabel>
#include <QPainter>

namespace {

// The count on a green capsule.
class BadgeLabel final : public QLabel {
public:
    BadgeLabel()
    {
        setTextFormat(Qt::PlainText);
        setFont(Theme::font(10, QFont::DemiBold));
        Theme::setTextColor(this, Qt::white);
        // The 6-point side margins keep the text clear of the capsule's rounded ends.
        setContentsMargins(6, 1, 6, 1);
        setAlignment(Qt::AlignCenter);
    }

protected:
    // A radius of half the height makes both ends full semicircles. The inner braces end this
    // painter before QLabel::paintEvent opens its own on the same widget.
    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Theme::primary());
            painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        }
        QLabel::paintEvent(event);
    }
};

} // namespace

HistoryEntryButton::HistoryEntryButton(qsizetype count, QWidget *parent)
    : PanelButton(parent)
{
    setObjectName(QStringLiteral("historyEntryButton"));
    setRadius(8);
    setPadding(QMargins(12, 6, 12, 6));
    setFill(Theme::surfaceContainerLow(), Theme::surfaceContainer());
    setStroke(Theme::withAlpha(Theme::outlineVariant(), 0.5));
    content()->setSpacing(6);
    addChild(new SymbolView(QStringLiteral("clock.arrow.circlepath"), 12, Theme::onSurface()));
    addChild(Theme::label(L("meeting.history.entry"), Theme::font(12, QFont::Medium), Theme::onSurface()));
    m_badge = new BadgeLabel;
    m_badge->setObjectName(QStringLiteral("historyBadge"));
    addChild(m_badge);
    setCount(count);
}

void HistoryEntryButton::setCount(qsizetype count)
{
    m_badge->setText(MeetingPresentation::badgeText(count));
    // A count of zero or less hides the badge, though its text is still set.
    m_badge->setVisible(count > 0);
    // The accessible name stays the fixed label and does not include the count.
    setAccessibleName(L("meeting.history.entry"));
}
