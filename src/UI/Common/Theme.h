#pragma once
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QLabel;
class QWidget;

// The look every page of the main window shares: 26 named colours, 7 font sizes and the system
// colours of the original design. Values never change at run time and there is no dark variant:
// views paint with these tokens, never with the desktop palette, so a dark desktop theme changes
// nothing in the main window.
//
//   label->setFont(Theme::bodyMd());
//   Theme::setTextColor(label, Theme::onSurfaceMuted());
class Theme final {
public:
    Theme() = delete;

    // Colours (opaque sRGB).
    static QColor background();             // #F3FCEF
    static QColor surface();                // #F3FCEF, window and page background
    static QColor surfaceContainerLowest(); // white, card fill
    static QColor surfaceContainerLow();    // #EDF6EA, sidebar
    static QColor surfaceContainer();       // #E8F0E4
    static QColor surfaceContainerHigh();   // #E2EBDE
    static QColor onSurface();              // #161D16, main text
    static QColor onSurfaceVariant();       // #3D4A3D
    static QColor outline();                // #6D7B6C
    static QColor outlineVariant();         // #BCCBB9
    static QColor primary();                // #006E2F, accent
    static QColor primaryContainer();       // #22C55E
    static QColor onPrimary();              // white
    static QColor secondary();              // #0058BE
    static QColor secondaryContainer();     // #2170E4
    static QColor tertiary();               // #9E4036
    static QColor tertiaryContainer();      // #FF8B7C
    static QColor error();                  // #BA1A1A
    static QColor errorContainer();         // #FFDAD6
    static QColor inputBackground();        // #F3F4F6
    static QColor onSurfaceMuted();         // = outline(), muted text
    static QColor primaryDark();            // = primary()
    static QColor warning();                // #FF8B00
    static QColor uncertainAmber();         // #EAB308
    static QColor partialBlue();            // #3B82F6
    static QColor decisionPurple();         // #A855F7

    // Fonts: the application font at a pixel size (one design point is one pixel).
    static QFont h2();      // 24 semibold
    static QFont h3();      // 20 semibold
    static QFont bodyLg();  // 16 regular
    static QFont bodyMd();  // 14 regular
    static QFont bodySm();  // 13 regular
    static QFont labelMd(); // 12 medium
    static QFont labelSm(); // 11 semibold
    // Any other size the views name literally ("system font 17 pt bold").
    static QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);

    // The colour at an opacity between 0 and 1.
    static QColor withAlpha(QColor color, qreal alpha);

    // The desktop colours of the original design, fixed to their light values.
    struct System {
        System() = delete;
        static QColor windowBackground(); // #ECECEC
        static QColor controlBackground(); // white
        static QColor separator();        // black at 10 %
        static QColor label();            // black at 85 %
        static QColor secondaryLabel();   // black at 50 %
        static QColor tertiaryLabel();    // black at 26 %
        static QColor accent();           // = blue()
        static QColor blue();             // #007AFF
        static QColor green();            // #34C759
        static QColor orange();           // #FF9500
        static QColor red();              // #FF3B30
        static QColor gray();             // #8E8E93
    };

    // The fixed light palette built from the tokens above.
    static QPalette lightPalette();
    // Fusion style with the light palette for the whole application; the app root calls it once
    // before it builds any window.
    static void applyApplicationStyle();
    // Sets the light palette on a window's root widget explicitly, so that a palette the desktop
    // or anyone else gives the application later does not reach the window's contents.
    static void pinLightPalette(QWidget *root);

    // A label for outside or localised text: plain text (never rich text, no links), the font and
    // colour given, word wrap when asked.
    static QLabel *label(const QString &text, const QFont &font, const QColor &color,
                         QWidget *parent = nullptr, bool wrap = false);
    // Sets the text colour of a label or button explicitly (not inherited from the palette).
    static void setTextColor(QWidget *widget, const QColor &color);
};
