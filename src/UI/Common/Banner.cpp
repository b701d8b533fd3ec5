/*
 * Lays out a rounded card: a symbol at the top left, a column with a wrapping title and a body
 * shown only when set, and a borderless close button whose click is forwarded as closeClicked.
 * Text changes call updateGeometry and heightForWidth asks the layout, so a parent that honours
 * height-for-width gives the banner the height its wrapped text needs. paintEvent draws the
 * background itself from Look's fill and stroke; the optional shadow is a graphics effect set once
 * here.
 */
#include "UI/Common/Banner.h"

#include "UI/Common/CardShadowEffect.h"
#include "UI/Common/KitButton.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Common/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr qreal radius = 16;
}

Banner::Banner(Look look, QWidget *parent)
    : QWidget(parent)
    , m_look(std::move(look))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);

    auto *symbol = new QLabel(this);
    // Rendered at the widget's device pixel ratio so the symbol stays sharp on dense screens;
    // aligned to the top so it sits by the first title line when the title wraps.
    symbol->setPixmap(SymbolIcon::pixmap(m_look.symbol, 18, m_look.symbolColor, devicePixelRatioF()));
    symbol->setFixedSize(18, 18);
    row->addWidget(symbol, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    m_title = Theme::label(QString(), Theme::font(13, QFont::DemiBold), Theme::onSurface(), this, true);
    m_title->setObjectName(QStringLiteral("bannerTitle"));
    m_body = Theme::label(QString(), Theme::font(11), Theme::onSurfaceMuted(), this, true);
    m_body->setObjectName(QStringLiteral("bannerBody"));
    // Hidden until setBody gets non-empty text, so an empty body takes neither height nor the
    // column's 4-pixel spacing.
    m_body->hide();
    column->addWidget(m_title);
    column->addWidget(m_body);
    row->addLayout(column, 1);

    auto *close = new KitButton(KitButton::Style::borderless, QString(), this);
    close->setObjectName(QStringLiteral("bannerClose"));
    close->setSymbol(QStringLiteral("xmark.circle.fill"), 16);
    close->setTextColor(Theme::System::secondaryLabel());
    close->setPadding(QMargins(0, 0, 0, 0));
    close->setAccessibleName(QStringLiteral("Close"));
    m_close = close;
    row->addWidget(close, 0, Qt::AlignTop);
    connect(close, &QAbstractButton::clicked, this, &Banner::closeClicked);

    // Height-for-width lets a narrower banner grow taller as the title wraps; it pairs with
    // heightForWidth and hasHeightForWidth.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (m_look.shadow)
        setGraphicsEffect(new CardShadowEffect(radius, QColor(0, 0, 0, 20), 6, QPointF(0, 2), this));
}

void Banner::setTitle(const QString &text)
{
    m_title->setText(text);
    updateGeometry();
}

void Banner::setBody(const QString &text)
{
    m_body->setText(text);
    m_body->setVisible(!text.isEmpty());
    updateGeometry();
}

int Banner::heightForWidth(int width) const
{
    // -1 when there is no layout, which Qt reads as no preferred height for that width.
    return layout() ? layout()->totalHeightForWidth(width) : -1;
}

void Banner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the 1-pixel stroke lies on whole pixels inside the widget instead
    // of being clipped at its edges.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(m_look.stroke, 1));
    // A see-through tint over the page: paint the page colour first so the tint reads the same
    // on any backdrop, as the design's tints over the window background do.
    painter.setBrush(Theme::surface());
    painter.drawRoundedRect(box, radius, radius);
    // The second pass lays the possibly translucent fill over the opaque surface, with the same
    // pen, so only one visible outline results.
    painter.setBrush(m_look.fill);
    painter.drawRoundedRect(box, radius, radius);
}
