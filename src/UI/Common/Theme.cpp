/*
 * Defines the main window's fixed design tokens as functions returning constant colours and fonts,
 * builds one light palette from them, and applies it to the whole application or pins it on a
 * window root. Colours come from 0xRRGGBB literals through rgb(); fonts derive from the
 * application font at a pixel size. The label helpers set text colour through the palette roles.
 */
#include "UI/Common/Theme.h"

#include "UI/Common/KitStyle.h"

#include <QApplication>
#include <QLabel>

namespace {
// Unpacks a 0xRRGGBB literal into an opaque colour; any top byte is ignored. For example 0xF3FCEF
// gives red 243, green 252, blue 239.
QColor rgb(unsigned value)
{
    return QColor::fromRgb((value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff);
}
} // namespace

QColor Theme::background() { return rgb(0xF3FCEF); }
QColor Theme::surface() { return rgb(0xF3FCEF); }
QColor Theme::surfaceContainerLowest() { return rgb(0xFFFFFF); }
QColor Theme::surfaceContainerLow() { return rgb(0xEDF6EA); }
QColor Theme::surfaceContainer() { return rgb(0xE8F0E4); }
QColor Theme::surfaceContainerHigh() { return rgb(0xE2EBDE); }
QColor Theme::onSurface() { return rgb(0x161D16); }
QColor Theme::onSurfaceVariant() { return rgb(0x3D4A3D); }
QColor Theme::outline() { return rgb(0x6D7B6C); }
QColor Theme::outlineVariant() { return rgb(0xBCCBB9); }
QColor Theme::primary() { return rgb(0x006E2F); }
QColor Theme::primaryContainer() { return rgb(0x22C55E); }
QColor Theme::onPrimary() { return rgb(0xFFFFFF); }
QColor Theme::secondary() { return rgb(0x0058BE); }
QColor Theme::secondaryContainer() { return rgb(0x2170E4); }
QColor Theme::tertiary() { return rgb(0x9E4036); }
QColor Theme::tertiaryContainer() { return rgb(0xFF8B7C); }
QColor Theme::error() { return rgb(0xBA1A1A); }
QColor Theme::errorContainer() { return rgb(0xFFDAD6); }
QColor Theme::inputBackground() { return rgb(0xF3F4F6); }
// Muted text reuses the outline colour, so changing outline() changes both.
QColor Theme::onSurfaceMuted() { return outline(); }
QColor Theme::primaryDark() { return primary(); }
QColor Theme::warning() { return rgb(0xFF8B00); }
QColor Theme::uncertainAmber() { return rgb(0xEAB308); }
QColor Theme::partialBlue() { return rgb(0x3B82F6); }
QColor Theme::decisionPurple() { return rgb(0xA855F7); }

QFont Theme::font(int pixelSize, QFont::Weight weight)
{
    QFont f = QApplication::font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QFont Theme::h2() { return font(24, QFont::DemiBold); }
QFont Theme::h3() { return font(20, QFont::DemiBold); }
QFont Theme::bodyLg() { return font(16); }
QFont Theme::bodyMd() { return font(14); }
QFont Theme::bodySm() { return font(13); }
QFont Theme::labelMd() { return font(12, QFont::Medium); }
QFont Theme::labelSm() { return font(11, QFont::DemiBold); }

QColor Theme::withAlpha(QColor color, qreal alpha)
{
    // Multiplies the current alpha: System::separator() at 26/255 given 0.5 ends at about 13/255.
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

QColor Theme::System::windowBackground() { return rgb(0xECECEC); }
QColor Theme::System::controlBackground() { return rgb(0xFFFFFF); }
// Alpha 26 of 255 is about 10 % black; the labels below use 217, 128 and 66 for 85, 50 and 26 %.
QColor Theme::System::separator() { return QColor(0, 0, 0, 26); }
QColor Theme::System::label() { return QColor(0, 0, 0, 217); }
QColor Theme::System::secondaryLabel() { return QColor(0, 0, 0, 128); }
QColor Theme::System::tertiaryLabel() { return QColor(0, 0, 0, 66); }
QColor Theme::System::accent() { return blue(); }
QColor Theme::System::blue() { return rgb(0x007AFF); }
QColor Theme::System::green() { return rgb(0x34C759); }
QColor Theme::System::orange() { return rgb(0xFF9500); }
QColor Theme::System::red() { return rgb(0xFF3B30); }
QColor Theme::System::gray() { return rgb(0x8E8E93); }

QPalette Theme::lightPalette()
{
    QPalette p;
    // Sets one colour in the active, inactive and disabled groups alike, so a window looks the
    // same whether or not it has focus.
    const auto both = [&p](QPalette::ColorRole role, const QColor &color) {
        p.setColor(QPalette::Active, role, color);
        p.setColor(QPalette::Inactive, role, color);
        p.setColor(QPalette::Disabled, role, color);
    };
    both(QPalette::Window, surface());
    both(QPalette::WindowText, onSurface());
    both(QPalette::Base, surfaceContainerLowest());
    both(QPalette::AlternateBase, surfaceContainerLow());
    both(QPalette::ToolTipBase, surfaceContainerLowest());
    both(QPalette::ToolTipText, onSurface());
    both(QPalette::PlaceholderText, onSurfaceMuted());
    both(QPalette::Text, onSurface());
    both(QPalette::Button, surfaceContainerLowest());
    both(QPalette::ButtonText, onSurface());
    both(QPalette::BrightText, onPrimary());
    both(QPalette::Light, rgb(0xFFFFFF));
    both(QPalette::Midlight, surfaceContainerLow());
    both(QPalette::Mid, outlineVariant());
    both(QPalette::Dark, outline());
    both(QPalette::Shadow, onSurface());
    both(QPalette::Highlight, primary());
    both(QPalette::HighlightedText, onPrimary());
    both(QPalette::Link, secondary());
    both(QPalette::LinkVisited, secondary());
    // These run after the calls above, so disabled text in windows, fields and buttons shows in
    // the outline colour instead of the main text colour.
    p.setColor(QPalette::Disabled, QPalette::WindowText, outline());
    p.setColor(QPalette::Disabled, QPalette::Text, outline());
    p.setColor(QPalette::Disabled, QPalette::ButtonText, outline());
    return p;
}

void Theme::applyApplicationStyle()
{
    // QApplication takes ownership of the new style object.
    QApplication::setStyle(new KitStyle);
    QApplication::setPalette(lightPalette());
}

void Theme::pinLightPalette(QWidget *root)
{
    // Every role set explicitly: nothing of a later application palette is inherited.
    QPalette p = lightPalette();
    // A resolve mask with every bit set marks each role as set on this widget, so the root and its
    // children keep these colours when the application palette changes later.
    p.setResolveMask(~QPalette::ResolveMask(0));
    root->setPalette(p);
}

QLabel *Theme::label(const QString &text, const QFont &font, const QColor &color, QWidget *parent, bool wrap)
{
    auto *label = new QLabel(parent);
    // Plain text and no interaction mean outside text is shown literally: tags are not rendered
    // and links cannot be followed or selected.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setOpenExternalLinks(false);
    label->setFont(font);
    label->setWordWrap(wrap);
    setTextColor(label, color);
    label->setText(text);
    return label;
}

void Theme::setTextColor(QWidget *widget, const QColor &color)
{
    QPalette p = widget->palette();
    // All three text roles, in every group, are set so one call serves labels (WindowText), fields
    // (Text) and buttons (ButtonText), and a disabled widget keeps the colour instead of the
    // palette's disabled text.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Active, role, color);
        p.setColor(QPalette::Inactive, role, color);
        p.setColor(QPalette::Disabled, role, color);
    }
    widget->setPalette(p);
}
