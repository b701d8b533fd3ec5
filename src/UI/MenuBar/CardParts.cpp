/*
 * Builds the labels that a card's content is made of (status icon, title, description and
 * remaining-quota label) and restyles existing ones from state. The text labels are set to plain
 * text, so their strings are never read as rich text.
 */
#include "UI/MenuBar/CardParts.h"

#include "UI/Common/SurfaceStyle.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/MenuBar/CardStyle.h"

#include <QLabel>

namespace {
void setTextColor(QLabel *label, const QColor &color)
{
    // Text colour goes through the WindowText palette role, which QLabel draws its text with.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}
} // namespace

QLabel *CardParts::makeStatusIcon(QWidget *parent)
{
    auto *icon = new QLabel(parent);
    // The fixed 15 by 15 size matches the 15-pixel symbol that showStatus renders into the label.
    icon->setFixedSize(15, 15);
    return icon;
}

void CardParts::showStatus(QLabel *icon, bool isSelected, const QColor &modeColor)
{
    const QColor color = isSelected ? modeColor : SurfaceStyle::withAlpha(SurfaceStyle::gray(), 0.3);
    // The pixmap is rendered at the label's device pixel ratio so it stays sharp on high-density
    // screens. The symbol name is also kept as a property.
    icon->setPixmap(SymbolIcon::pixmap(CardStyle::statusSymbol(isSelected), 15, color, icon->devicePixelRatioF()));
    icon->setProperty("symbol", CardStyle::statusSymbol(isSelected));
}

QLabel *CardParts::makeTitle(const QString &text, QWidget *parent)
{
    QLabel *title = plainLabel(text, parent);
    title->setFont(SurfaceStyle::font(13, QFont::DemiBold));
    return title;
}

QLabel *CardParts::makeDescription(const QString &text, QWidget *parent)
{
    QLabel *description = plainLabel(text, parent);
    description->setFont(SurfaceStyle::font(11));
    description->setWordWrap(true);
    setTextColor(description, SurfaceStyle::gray());
    return description;
}

QLabel *CardParts::makeRemaining(QWidget *parent)
{
    QLabel *remaining = plainLabel(QString(), parent);
    remaining->setFont(SurfaceStyle::font(10, QFont::Medium));
    // The label starts hidden until showRemaining gets a value.
    remaining->hide();
    return remaining;
}

void CardParts::showRemaining(QLabel *label, const std::optional<QString> &text)
{
    // Visibility follows whether a value is present, so nullopt hides the label and leaves its old
    // text and colour as they were.
    label->setVisible(text.has_value());
    if (!text)
        return;
    label->setText(*text);
    // Exhausted text is orange, shaded against the parent's control background. Any other text
    // uses the parent's secondary colour.
    const QColor exhausted = SurfaceStyle::textShade(SurfaceStyle::orange(), SurfaceStyle::controlBackground(label->parentWidget()));
    setTextColor(label, CardStyle::isExhaustedText(*text) ? exhausted
                                                          : SurfaceStyle::secondaryText(label->parentWidget()));
}
