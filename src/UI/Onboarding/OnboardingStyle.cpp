/*
 * Gives the onboarding views their colours, fonts and text shades, mostly by forwarding to
 * SurfaceStyle. It adds the mode tutorial's symbol names, names and descriptions, plus label
 * builders. wrapAt and fitWrapped fix a label's width and height so that its wrapped lines survive
 * any layout.
 */
#include "UI/Onboarding/OnboardingStyle.h"

#include "UI/Common/Contrast.h"
#include "UI/Common/SurfaceStyle.h"
#include "UI/Common/SymbolIcon.h"

#include <QFontMetricsF>
#include <QLabel>

#include <cmath>

namespace OnboardingStyle {

QColor talwenGreen()
{
    return SurfaceStyle::talwenGreen();
}

QColor orange()
{
    return SurfaceStyle::orange();
}

QColor modeColor(TranscriptionMode mode)
{
    return SurfaceStyle::modeColor(mode);
}

QString modeSymbol(TranscriptionMode mode)
{
    switch (mode) {
    case TranscriptionMode::polish:
        return QStringLiteral("sparkles");
    case TranscriptionMode::direct:
        return QStringLiteral("mic.fill");
    case TranscriptionMode::translate:
        return QStringLiteral("globe");
    }
    // Only reached for a value outside the enum; it uses the direct mode's symbol.
    return QStringLiteral("mic.fill");
}

QString modeName(TranscriptionMode mode)
{
    switch (mode) {
    case TranscriptionMode::polish:
        return QStringLiteral("润色模式");
    case TranscriptionMode::direct:
        return QStringLiteral("速记模式");
    case TranscriptionMode::translate:
        return QStringLiteral("翻译模式");
    }
    return {};
}

QString modeDescription(TranscriptionMode mode)
{
    switch (mode) {
    case TranscriptionMode::polish:
        return QStringLiteral("随意说话 → 整洁文字");
    case TranscriptionMode::direct:
        return QStringLiteral("把你说的话转成文字");
    case TranscriptionMode::translate:
        return QStringLiteral("说话 → 翻译成目标语言");
    }
    return {};
}

QFont font(int pixelSize, QFont::Weight weight)
{
    return SurfaceStyle::font(pixelSize, weight);
}

QColor secondaryText(const QWidget *widget)
{
    return SurfaceStyle::secondaryText(widget);
}

QColor primaryText(const QWidget *widget)
{
    return SurfaceStyle::primaryText(widget);
}

QColor textShade(const QColor &hue, const QWidget *widget, const QColor &fill)
{
    // The fill is first composited over the widget's window background, so the readable shade is
    // chosen against the colour actually under the text.
    return SurfaceStyle::textShade(hue, Contrast::over(fill, SurfaceStyle::windowBackground(widget)));
}

QLabel *label(const QString &text, const QFont &font, const QColor &color, QWidget *parent, Qt::Alignment alignment,
              bool wrap)
{
    auto *label = new QLabel(parent);
    // Plain text is set before the text itself, so the string is never taken as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setWordWrap(wrap);
    label->setAlignment(alignment);
    QPalette palette = label->palette();
    // QLabel draws its text in the WindowText role, so the colour is set in that role of the
    // label's own palette.
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

void wrapAt(QLabel *label, int width)
{
    label->setWordWrap(true);
    label->setFixedWidth(width);
    // The height is fixed to what heightForWidth reports at this width, so the label keeps every
    // line however a layout measures it.
    label->setFixedHeight(label->heightForWidth(width));
}

void fitWrapped(QLabel *label, int maxWidth)
{
    const QMargins margins = label->contentsMargins();
    // This is the text's advance rounded up, plus the left and right contents margins, twice
    // margin() and 1 px. For example, a 120.3 px text with no margins gives 122, which stays under
    // a maxWidth of 300 and remains one line; a 450 px text is capped at 300 and wraps.
    const int oneLine = int(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(label->text()))) + margins.left()
        + margins.right() + 2 * label->margin() + 1;
    wrapAt(label, qMin(oneLine, maxWidth));
}

QLabel *symbol(const QString &name, int pixelSize, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Without a parent the ratio is taken as 2, and it is never below 2, so the pixmap is drawn at
    // least at double density while the label stays pixelSize logical pixels square.
    const qreal ratio = parent ? parent->devicePixelRatioF() : 2.0;
    QPixmap pixmap = SymbolIcon::pixmap(name, pixelSize, color, qMax<qreal>(ratio, 2.0));
    label->setPixmap(pixmap);
    label->setFixedSize(pixelSize, pixelSize);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace OnboardingStyle

// Defined outside the namespace block, so it carries the qualified name.
QColor OnboardingStyle::withAlpha(QColor color, qreal alpha)
{
    return SurfaceStyle::withAlpha(color, alpha);
}
