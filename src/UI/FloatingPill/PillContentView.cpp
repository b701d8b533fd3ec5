#include "UI/FloatingPill/PillContentView.h"

#include "UI/Common/FloatingWindow.h"
#include "UI/Common/KitAccessible.h"
#include "UI/Common/SymbolIcon.h"
#include "Utilities/L10n.h"

#include <QMouseEvent>
#include <QPainter>

PillContentView::PillContentView(QWidget *parent)
    : QAbstractButton(parent)
{
    KitAccessible::install();
    setFixedSize(32, 32);
    setAccessibleName(QStringLiteral("Talwen"));
    setAccessibleDescription(L("pill.description"));
    // Its window never takes the focus (a paste must land in the user's application).
    setFocusPolicy(Qt::NoFocus);
    // The pointer acts on the press (below); a click from assistive technology arrives here.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onMouseDown)
            onMouseDown();
    });
}

void PillContentView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (FloatingWindow::isOpaque(this)) {
        // Cut to a circle by the window's mask, with nothing to blend with: a solid dark disc of
        // about the shade the translucent one takes on a mid-grey desktop, and the symbol on it.
        painter.fillRect(rect(), opaqueFill());
    } else {
        // The whole view is drawn at 0.55 opacity over what the layers ask for.
        painter.setOpacity(0.55);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.35f));
        painter.drawEllipse(QRectF(rect()));
    }
    // An 18 px image box at (7, 7) holding the 14 px symbol, centred.
    const QRect imageBox(7, 7, 18, 18);
    const int symbolSize = 14;
    const QPixmap mic = SymbolIcon::pixmap(QStringLiteral("mic.fill"), symbolSize, QColor::fromRgbF(1, 1, 1, 0.7f),
                                           devicePixelRatioF());
    painter.drawPixmap(imageBox.x() + (imageBox.width() - symbolSize) / 2,
                       imageBox.y() + (imageBox.height() - symbolSize) / 2, mic);
}

void PillContentView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // The primary button only (X11 swaps the buttons for a left-handed mouse, so that is Left).
    if (event->button() == Qt::LeftButton && onMouseDown)
        onMouseDown();
}

void PillContentView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

QColor PillContentView::opaqueFill()
{
    return QColor(0x5a, 0x5a, 0x5a);
}
