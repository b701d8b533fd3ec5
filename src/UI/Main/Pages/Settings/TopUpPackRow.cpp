/*
 * Draws one pack as a checkable button. The constructor lays out a radio mark, the name and
 * minutes, the price and, when the pack is recommended, a badge. All of these ignore the mouse, so
 * presses reach the button. A press only ever checks the row. Qt calls checkStateSet after each
 * change of check state, which redraws the mark and repaints the rounded frame, whose fill and
 * border follow isChecked.
 */
#include "UI/Main/Pages/Settings/TopUpPackRow.h"

#include "UI/Common/CapsuleBadge.h"
#include "UI/Common/KitAccessible.h"
#include "UI/Common/SurfaceStyle.h"
#include "UI/Common/SymbolIcon.h"
#include "Utilities/L10n.h"
#include "Utilities/LocalizedFormat.h"
#include "UI/Common/ButtonKeys.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Plain-text label coloured through its palette's WindowText role, so a pack name is never read as
// rich text.
QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    // The row is the button: its labels let the presses through.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

TopUpPackRow::TopUpPackRow(const TopUpPack &pack, QWidget *parent)
    : QAbstractButton(parent)
    , m_pack(pack)
{
    // The object name carries the product id, so each row can be found by its pack.
    setObjectName(QStringLiteral("topUpPack:") + pack.productId);
    setCheckable(true);
    // Announced as a radio button, since the rows together form a choice of one.
    KitAccessible::setRole(this, QAccessible::RadioButton);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const QString name = L(pack.nameKey);
    // Example: for a 450-minute pack, the minutes text is the localised "topup.pack.minutes"
    // string with 450 filled in.
    const QString minutes = fillFormat(L("topup.pack.minutes"), {QString::number(pack.minutes)});
    setText(name);
    // Screen readers get name, minutes and price in one string, joined by ", ".
    setAccessibleName(name + QStringLiteral(", ") + minutes + QStringLiteral(", ") + pack.price);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    m_mark = new QLabel(this);
    m_mark->setFixedSize(16, 16);
    m_mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_mark, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *nameLabel = textLabel(name, SurfaceStyle::font(14, QFont::DemiBold), SurfaceStyle::primaryText(this), this);
    nameLabel->setObjectName(QStringLiteral("topUpPackName"));
    texts->addWidget(nameLabel);
    m_minutes = textLabel(minutes, SurfaceStyle::font(11), SurfaceStyle::secondaryText(this), this);
    m_minutes->setObjectName(QStringLiteral("topUpPackMinutes"));
    texts->addWidget(m_minutes);
    row->addLayout(texts);
    row->addStretch(1);

    // The design's rounded face has no counterpart among the desktop's fonts: the system font.
    m_price = textLabel(pack.price, SurfaceStyle::font(14, QFont::DemiBold), SurfaceStyle::primaryText(this), this);
    m_price->setObjectName(QStringLiteral("topUpPackPrice"));
    row->addWidget(m_price, 0, Qt::AlignVCenter);
    if (pack.recommended) {
        m_recommended = new CapsuleBadge(L("pricing.recommended"), SurfaceStyle::font(9, QFont::DemiBold),
                                         SurfaceStyle::talwenGreen(), Qt::white, QMargins(5, 2, 5, 2), this);
        m_recommended->setObjectName(QStringLiteral("topUpRecommended"));
        m_recommended->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(m_recommended, 0, Qt::AlignVCenter);
    }
    // Sets the mark for the unchecked start; later changes arrive through checkStateSet.
    updateMark();
}

void TopUpPackRow::nextCheckState()
{
    // A press selects the pack; only choosing another pack clears it.
    setChecked(true);
}

void TopUpPackRow::checkStateSet()
{
    // The base runs first, then the mark is redrawn and a repaint is queued, because paintEvent
    // reads isChecked for the frame.
    QAbstractButton::checkStateSet();
    updateMark();
    update();
}

void TopUpPackRow::updateMark()
{
    const bool selected = isChecked();
    // Filled ring in the selected colour when checked, otherwise an empty circle in the secondary
    // text colour, rendered at the widget's device pixel ratio.
    m_mark->setPixmap(SymbolIcon::pixmap(selected ? QStringLiteral("largecircle.fill.circle") : QStringLiteral("circle"), 16,
                                         selected ? SurfaceStyle::talwenGreen() : SurfaceStyle::secondaryText(this),
                                         devicePixelRatioF()));
}

void TopUpPackRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    const qreal width = selected ? 1.5 : 1.0;
    // The box is inset by half the pen width so the stroke stays inside the widget: at 1.5 it is
    // inset 0.75 on each side, at 1.0 by 0.5.
    const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    const QColor green = SurfaceStyle::talwenGreen();
    const QColor gray = SurfaceStyle::gray();
    // A checked row gets a 6% tint of green with a solid green border. Other rows get a 4% gray
    // tint with a 20% gray border.
    painter.setBrush(SurfaceStyle::withAlpha(selected ? green : gray, selected ? 0.06 : 0.04));
    painter.setPen(QPen(selected ? green : SurfaceStyle::withAlpha(gray, 0.2), width));
    painter.drawRoundedRect(box, 10, 10);
    // The focus ring follows the same box and 10-pixel radius as the frame.
    ButtonKeys::paintFocusRing(painter, this, box, 10);
}
