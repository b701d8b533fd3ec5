/*
 * Paints the custom pieces of the translated-call page: the Call button, the ringing emblem, the
 * error strip and the caption bubble. Each one draws its own rounded shape in paintEvent with
 * Theme colours, while child QLabels or painter text carry the words. CallButton and CaptionBubble
 * swap a graphics effect in and out as their state changes. ErrorLine fixes its own size from its
 * text once fitText has given it a width limit. Beyond the label-colour helper and the icon size,
 * the classes share no state.
 */
#include "UI/Main/Pages/TranslationCall/CallPageParts.h"

#include "UI/Common/Theme.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Main/Pages/TranslationCall/TranslationCallTexts.h"
#include "UI/Common/ButtonKeys.h"
#include "UI/Common/KitButton.h"

#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

using CS = Theme;

namespace {

constexpr int kIconSize = 13;

// Sets the text colour through the palette's WindowText role, so a plain label changes colour
// without a style sheet.
void colour(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

CallButton::CallButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setText(QStringLiteral("Call"));
    setAccessibleName(QStringLiteral("Call"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(56);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The button starts disabled and without a shadow; it cannot be clicked until the owner calls
    // setCallable(true).
    setCallable(false);
}

void CallButton::setCallable(bool callable)
{
    setEnabled(callable);
    if (callable) {
        // A new shadow is made on each callable call; setGraphicsEffect deletes the widget's
        // previous effect, so repeated calls do not pile up effects.
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(CS::withAlpha(CS::primaryContainer(), 0.25));
        shadow->setBlurRadius(12);
        shadow->setOffset(0, 4);
        setGraphicsEffect(shadow);
    } else {
        setGraphicsEffect(nullptr);
    }
    // Repaints so the fill, full or at 40 % alpha, follows the new enabled state.
    QAbstractButton::update();
}

namespace {
constexpr int callSymbolSize = 16;
constexpr int callSymbolGap = 8;
} // namespace

QRect CallButton::titleRect() const
{
    const int textWidth = QFontMetrics(CS::h3()).horizontalAdvance(text());
    // Symbol, gap and text are centred as one group, then x skips past the symbol and gap. For
    // example, with width 320 and text 40, the group is 16+8+40=64 wide, it starts at
    // (320-64)/2=128, and the title starts at 128+24=152.
    const int x = (width() - (callSymbolSize + callSymbolGap + textWidth)) / 2 + callSymbolSize + callSymbolGap;
    // One pixel of slack beyond the measured advance; the rect spans the full height so the text
    // centres vertically.
    return QRect(x, 0, textWidth + 1, height());
}

PaintedTitle::Painted CallButton::paintedTitle() const
{
    // The full and the shown text are the same: this title is never elided.
    return {text(), text(), QRectF(titleRect()), CS::h3()};
}

void CallButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 16, 16);
    // Disabled uses the container at 40 % alpha; pressing darkens whichever fill applies by 10 %.
    QColor fill = isEnabled() ? CS::primaryContainer() : CS::withAlpha(CS::primaryContainer(), 0.4);
    if (isDown())
        fill = fill.darker(110);
    p.fillPath(shape, fill);
    const QRect title = titleRect();
    // The symbol sits left of the title by the gap, which keeps the pair centred as computed in
    // titleRect.
    const int symbolX = title.left() - callSymbolGap - callSymbolSize;
    // The disabled label colour is derived for the same faded fill (container at 0.4), so it stays
    // readable on it.
    const QColor label = isEnabled() ? CS::onPrimary() : KitButton::disabledLabelOnFill(CS::primaryContainer(), 0.4);
    p.drawPixmap(QRect(symbolX, (height() - callSymbolSize) / 2, callSymbolSize, callSymbolSize),
                 SymbolIcon::pixmap(QStringLiteral("phone.fill"), callSymbolSize, label, devicePixelRatioF()));
    p.setFont(CS::h3());
    p.setPen(label);
    p.drawText(title, Qt::AlignVCenter | Qt::AlignLeft, text());
    // The focus ring is painted last so it lies above the fill and the text, with the shape's 16
    // px radius.
    ButtonKeys::paintFocusRing(p, this, QRectF(rect()), 16);
}

RingingEmblem::RingingEmblem(QWidget *parent)
    : QWidget(parent)
{
    // The outer ring has radius 50 and a 2 px pen, so it reaches 51 from the centre, exactly half
    // of 102.
    setFixedSize(102, 102);
}

void RingingEmblem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(CS::withAlpha(CS::primaryContainer(), 0.2), 2));
    p.drawEllipse(centre, 50, 50);
    p.setPen(QPen(CS::withAlpha(CS::primaryContainer(), 0.4), 2));
    p.drawEllipse(centre, 40, 40);
    constexpr int symbolSize = 28;
    // The 28 px symbol is centred: with the centre at 51 it spans 37 to 65 on each axis.
    p.drawPixmap(QRectF(centre.x() - symbolSize / 2.0, centre.y() - symbolSize / 2.0, symbolSize, symbolSize).toRect(),
                 SymbolIcon::pixmap(QStringLiteral("phone.fill"), symbolSize, CS::primary(), devicePixelRatioF()));
}

ErrorLine::ErrorLine(QWidget *parent)
    : QWidget(parent)
    , m_text(new QLabel(this))
{
    auto *icon = new QLabel(this);
    // The pixmap is rendered at ratio 2 and scaled down into the fixed 13×13 label through scaled
    // contents.
    icon->setPixmap(SymbolIcon::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 13, CS::error(), 2));
    icon->setFixedSize(kIconSize, kIconSize);
    icon->setScaledContents(true);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setFont(CS::bodySm());
    colour(m_text, CS::error());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(6);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
}

void ErrorLine::setText(const QString &text)
{
    m_text->setText(text);
    fit();
}

void ErrorLine::fitText(int maxWidth)
{
    m_fitWidth = maxWidth;
    fit();
}

void ErrorLine::fit()
{
    // Until fitText supplies a positive width, setText only stores the text and the size is left
    // to the layout.
    if (m_fitWidth <= 0)
        return;
    const QMargins margins = layout()->contentsMargins();
    const int chrome = margins.left() + margins.right() + kIconSize + layout()->spacing();
    // The chrome is 16+16 of margins, 13 of icon and 6 of spacing, 51 in all. For example, an
    // advance of 200.3 gives 201+51+1=253; with a limit of 240 the width becomes 240 and the text
    // wraps.
    const int oneLine = int(std::ceil(QFontMetricsF(m_text->font()).horizontalAdvance(m_text->text()))) + chrome + 1;
    const int width = qMin(oneLine, m_fitWidth);
    // A layout measures a widget that has one by its layout alone: the size is fixed, not hinted.
    setFixedSize(width, layout()->totalHeightForWidth(width));
}

QString ErrorLine::text() const { return m_text->text(); }

void ErrorLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(shape, CS::withAlpha(CS::errorContainer(), 0.6));
}

CaptionBubble::CaptionBubble(const TranslationCaption &caption, QWidget *parent)
    : QWidget(parent)
    , m_role(caption.role)
    , m_original(new QLabel(this))
    , m_translation(new QLabel(this))
{
    // The user's captions align right, the other party's align left.
    const bool mine = m_role == CaptionRole::user;
    const Qt::Alignment side = (mine ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    for (QLabel *label : {m_original, m_translation}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(side);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    m_original->setFont(CS::bodyMd());
    setMaximumWidth(480);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(4);
    column->addWidget(m_original);
    column->addWidget(m_translation);
    // The initial update sets the texts, colours, minimum width and effect; m_interim starts
    // false, so an interim first caption gets faded here.
    update(caption);
}

void CaptionBubble::update(const TranslationCaption &caption)
{
    // The user's bubble is primary-coloured and takes white text; the other party's takes
    // onSurface.
    const QColor text = caption.role == CaptionRole::user ? QColor(Qt::white) : CS::onSurface();
    m_original->setText(TranslationCallTexts::captionOriginal(caption));
    colour(m_original, text);
    const auto line = TranslationCallTexts::captionTranslationLine(caption);
    switch (line.kind) {
    case TranslationCallTexts::TranslationLine::Kind::translation:
        m_translation->setFont(CS::bodySm());
        colour(m_translation, CS::withAlpha(text, 0.85));
        break;
    case TranslationCallTexts::TranslationLine::Kind::pending:
        m_translation->setFont([] {
            QFont italic = CS::bodySm();
            italic.setItalic(true);
            return italic;
        }());
        // Still to come, yet readable on a bubble faded as unfinished: the other party's line in
        // the darker secondary text colour rather than its own text faded further.
        colour(m_translation, caption.role == CaptionRole::user ? CS::withAlpha(text, 0.55) : CS::onSurfaceVariant());
        break;
    case TranslationCallTexts::TranslationLine::Kind::none:
        break;
    }
    m_translation->setText(line.text);
    // For kind none the label is hidden, and its old font and colour are left as they were.
    m_translation->setVisible(line.kind != TranslationCallTexts::TranslationLine::Kind::none);
    // As wide as the longer line needs, up to the bubble's limit; wrapped beyond it.
    int natural = QFontMetrics(m_original->font()).horizontalAdvance(m_original->text());
    if (!m_translation->isHidden())
        natural = std::max(natural, QFontMetrics(m_translation->font()).horizontalAdvance(m_translation->text()));
    // 32 is the 16+16 side margins and 4 is slack. A natural width of 300 gives 336, while 500 is
    // capped at 480.
    setMinimumWidth(std::min(480, natural + 32 + 4));
    // The effect is only swapped when the interim flag changes, so repeated updates of one interim
    // caption keep the same effect.
    if (m_interim != caption.interim) {
        m_interim = caption.interim;
        if (m_interim) {
            auto *faded = new QGraphicsOpacityEffect(this);
            faded->setOpacity(0.75);
            setGraphicsEffect(faded);
        } else {
            setGraphicsEffect(nullptr);
        }
    }
    // Qualified because update(caption) hides QWidget's own update overloads.
    QWidget::update();
}

void CaptionBubble::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    // The user's bubble is the primary container at 90 % alpha; the other party's uses the higher
    // surface container.
    p.fillPath(shape, m_role == CaptionRole::user ? CS::withAlpha(CS::primaryContainer(), 0.9) : CS::surfaceContainerHigh());
}
