/*
 * Builds and drives the recording panel's content. The constructor puts five hidden elements into
 * one top column and builds a bottom row that holds either the polishing line or the waveform with
 * its stop button. It then connects the AppState change signals to refresh. refresh takes an
 * Inputs snapshot, updates the text of every label and asks the model which top slot and bottom
 * row to show. A change of top slot goes through fadeTop and the animation's finished handler,
 * which swap the element only after the old one has faded out. m_topSlot holds the slot that is
 * wanted, m_shownTopSlot the slot on screen, and m_fadingOut the direction of the running fade.
 */
#include "UI/RecordingPanel/RecordingOverlayView.h"

#include "App/AppState.h"
#include "UI/Common/ChipButton.h"
#include "UI/Common/FloatingWindow.h"
#include "UI/Common/KitAccessible.h"
#include "UI/Common/SurfaceStyle.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Common/UiAnimation.h"
#include "UI/RecordingPanel/ActivitySpinner.h"
#include "UI/RecordingPanel/AudioWaveformView.h"
#include "UI/RecordingPanel/FlatLineView.h"
#include "Utilities/BuildSettings.h"
#include "Utilities/L10n.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

using namespace RecordingOverlayModel;

namespace {
// The 300 px view width less the 12 px left and right margins set in the constructor, which gives
// 276 px.
constexpr int contentWidth = 300 - 2 * 12;

// A chromeless button showing one symbol, optionally on a filled circle.
class SymbolButton final : public QAbstractButton {
public:
    // An invalid circle colour, such as QColor(), draws no circle, so only the symbol shows.
    SymbolButton(QString symbol, int symbolSize, QColor color, QSize size, QColor circle, QWidget *parent)
        : QAbstractButton(parent)
        , m_symbol(std::move(symbol))
        , m_symbolSize(symbolSize)
        , m_color(std::move(color))
        , m_circle(std::move(circle))
    {
        KitAccessible::install();
        setFixedSize(size);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_circle.isValid()) {
            painter.setPen(Qt::NoPen);
            // While pressed, the circle is drawn 12% darker to give visible feedback.
            painter.setBrush(isDown() ? m_circle.darker(112) : m_circle);
            painter.drawEllipse(QRectF(rect()));
        }
        const QPixmap symbol = SymbolIcon::pixmap(m_symbol, m_symbolSize, m_color, devicePixelRatioF());
        // The symbol is centred by integer division. A 24 px button with a 9 px symbol places it
        // at offset 7.
        painter.drawPixmap((width() - m_symbolSize) / 2, (height() - m_symbolSize) / 2, symbol);
    }

private:
    QString m_symbol;
    int m_symbolSize;
    QColor m_color;
    QColor m_circle;
};

// PlainText keeps error messages and transcripts from being read as rich text. The colour goes
// into the palette's WindowText role, which refresh later overwrites for the error label.
QLabel *textLabel(const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// A centred, wrapping label of at most two lines.
QLabel *twoLineLabel(const QFont &font, const QColor &color, QWidget *parent)
{
    QLabel *label = textLabel(font, color, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Sizes a wrapping label to its text: one line as wide as it needs up to `maxWidth`, then up to two
// lines at `maxWidth`; a text longer than two lines ends its second line with "…". The height is
// the label's own for that width, so no line is cut by rounding.
void fitTwoLines(QLabel *label, int maxWidth)
{
    const QFontMetricsF metrics(label->font());
    const QString text = label->text();
    // One-line width is the advance rounded up plus 1 px, capped at maxWidth. For example, a text
    // measuring 120.3 px gives 122, and a text measuring 400 px gives maxWidth.
    const int width = qMin(maxWidth, int(std::ceil(metrics.horizontalAdvance(text))) + 1);
    QTextLayout layout(text, label->font());
    QTextOption option(Qt::AlignCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int secondLineStart = -1;
    // Lines are created at that width until the layout runs out of text or a third line appears.
    // The start of the second line is recorded on the way.
    for (int lines = 0;; ++lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines == 1)
            secondLineStart = line.textStart();
        if (lines == 2) {
            // The first line is kept as it is. The rest is collapsed by simplified() so that
            // newlines cannot add lines, then elided to fit one line of the same width.
            label->setText(text.left(secondLineStart)
                           + metrics.elidedText(text.mid(secondLineStart).simplified(), Qt::ElideRight, width));
            break;
        }
    }
    layout.endLayout();
    // The clamp keeps a negative heightForWidth from reaching setFixedSize.
    label->setFixedSize(width, std::max(0, label->heightForWidth(width)));
}

QLabel *symbolLabel(const QString &symbol, int size, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(size, size);
    // The pixmap is rendered at the label's device pixel ratio so the symbol stays sharp on
    // high-density screens.
    label->setPixmap(SymbolIcon::pixmap(symbol, size, color, label->devicePixelRatioF()));
    return label;
}
} // namespace

// Clear over the desktop as a rule; where no compositing manager blends it, the panel is cut to
// this view's rounded rectangle and the view fills it with the window colour.
void RecordingOverlayView::paintEvent(QPaintEvent *)
{
    // Over a compositor the view paints nothing, which pairs with WA_TranslucentBackground in the
    // constructor.
    if (!FloatingWindow::isOpaque(this))
        return;
    QPainter painter(this);
    painter.fillRect(rect(), SurfaceStyle::windowBackground(this));
}

QPainterPath RecordingOverlayView::outline(const QWidget *panel, const QWidget *view)
{
    QPainterPath path;
    // Without a view, the outline falls back to the panel's plain rectangle. The view's origin is
    // mapped into the panel's coordinates so that the rounded rectangle sits where the view is
    // drawn.
    if (view)
        path.addRoundedRect(QRectF(QRect(view->mapTo(panel, QPoint(0, 0)), view->size())), outlineRadius, outlineRadius);
    else
        path.addRect(QRectF(panel->rect()));
    return path;
}

// The top area exists before the build functions run because they parent their widgets to it. The
// signals are connected last, and the closing refresh runs while the view is still hidden, so the
// first slot is shown at once without a fade.
RecordingOverlayView::RecordingOverlayView(AppState &appState, std::function<void()> onStop, QColor talwenGreen,
                                           ShellActions shell, QWidget *parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_onStop(std::move(onStop))
    , m_talwenGreen(std::move(talwenGreen))
    , m_shell(std::move(shell))
{
    setFixedWidth(300);
    setAttribute(Qt::WA_TranslucentBackground);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 6, 12, 6);
    stack->setSpacing(4);

    m_topArea = new QWidget(this);
    auto *top = new QVBoxLayout(m_topArea);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    m_toast = buildToast();
    m_banner = buildBanner();
    m_upgradeCard = buildUpgradeCard();
    // The error text starts in red, and refresh replaces its colour with the one messageColor
    // chooses.
    m_errorText = twoLineLabel(SurfaceStyle::font(12, QFont::Medium), textOnPanel(SurfaceStyle::withAlpha(SurfaceStyle::red(), 0.9)),
                               m_topArea);
    m_transcript = textLabel(SurfaceStyle::font(12), textOnPanel(SurfaceStyle::withAlpha(SurfaceStyle::gray(), 0.7)), m_topArea);
    m_transcript->setAlignment(Qt::AlignCenter);
    // The transcript does not wrap. Its fixed width keeps the 40-grapheme tail centred on one
    // line, so the view's width does not change.
    m_transcript->setFixedWidth(contentWidth);
    // All five elements share one column; showTopSlot keeps at most one of them visible.
    for (QWidget *element : {m_toast, m_banner, m_upgradeCard, static_cast<QWidget *>(m_errorText),
                             static_cast<QWidget *>(m_transcript)}) {
        element->hide();
        top->addWidget(element, 0, Qt::AlignHCenter);
    }
    stack->addWidget(m_topArea);
    stack->addWidget(buildBottomRow());

    // The top element fades out before the next one fades in.
    m_fade = new QGraphicsOpacityEffect(m_topArea);
    // The effect stays disabled outside fades so the top area paints directly. fadeTop also reads
    // the enabled state to tell whether a fade is under way.
    m_fade->setEnabled(false);
    m_topArea->setGraphicsEffect(m_fade);
    m_topFade = new QVariantAnimation(this);
    m_topFade->setObjectName(QStringLiteral("overlayTopFade"));
    connect(m_topFade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { m_fade->setOpacity(v.toReal()); });
    // After a fade-in, the handler only disables the effect. After a fade-out, it shows m_topSlot,
    // which may have changed several times during the fade, and fades it in unless the slot is
    // nothing.
    connect(m_topFade, &QVariantAnimation::finished, this, [this] {
        if (!m_fadingOut) {
            m_fade->setEnabled(false);
            return;
        }
        // Faded out: the slot shows what the state asks for now.
        m_fadingOut = false;
        showTopSlot(m_topSlot);
        if (m_topSlot != TopSlot::nothing)
            fadeTop(true);
        else
            m_fade->setEnabled(false);
    });

    // Each of these seven signals triggers a full refresh. A change of mode only recolours, and
    // audio levels go straight to the waveform without a refresh.
    for (auto signal : {&AppState::inviteRewardJustGrantedChanged, &AppState::fairUseWarningPendingChanged,
                        &AppState::errorMessageChanged, &AppState::errorMessageIsConfirmationChanged,
                        &AppState::displayTranscriptChanged,
                        &AppState::isPolishingChanged, &AppState::isRecordingChanged})
        connect(&m_appState, signal, this, &RecordingOverlayView::refresh);
    connect(&m_appState, &AppState::currentModeChanged, this, &RecordingOverlayView::refreshColors);
    connect(&m_appState, &AppState::audioLevelChanged, this, [this] { m_waveform->setLevel(m_appState.audioLevel()); });
    refresh();
}

QWidget *RecordingOverlayView::buildToast()
{
    auto *toast = new QWidget(m_topArea);
    auto *row = new QHBoxLayout(toast);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addStretch(1);
    QLabel *party = textLabel(font(), SurfaceStyle::primaryText(this), toast);
    party->setText(QStringLiteral("\U0001F389"));
    row->addWidget(party);
    // The toast text is drawn in the green colour given to the constructor, in a shade that reads
    // on the panel.
    m_toastText = textLabel(SurfaceStyle::font(12, QFont::DemiBold), textOnPanel(m_talwenGreen), toast);
    row->addWidget(m_toastText);
    row->addStretch(1);
    return toast;
}

QWidget *RecordingOverlayView::buildBanner()
{
    auto *banner = new QWidget(m_topArea);
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addStretch(1);
    row->addWidget(symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 11, SurfaceStyle::orange(), banner));
    m_bannerText = twoLineLabel(SurfaceStyle::font(11, QFont::Medium), textOnPanel(SurfaceStyle::orange()), banner);
    m_bannerText->setText(L("voicetype.fair_use.banner"));
    row->addWidget(m_bannerText);
    m_bannerDismiss = new SymbolButton(QStringLiteral("xmark.circle.fill"), 11, SurfaceStyle::secondaryText(this),
                                       QSize(14, 14), QColor(), banner);
    m_bannerDismiss->setAccessibleName(L("overlay.dismiss_notice"));
    row->addWidget(m_bannerDismiss);
    row->addStretch(1);
    // Clearing the flag in AppState sends fairUseWarningPendingChanged, and the refresh it
    // triggers moves the top slot to the next notice.
    connect(m_bannerDismiss, &QAbstractButton::clicked, this, [this] { m_appState.setFairUseWarningPending(false); });
    return banner;
}

QWidget *RecordingOverlayView::buildUpgradeCard()
{
    auto *card = new QWidget(m_topArea);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_upgradeText = twoLineLabel(SurfaceStyle::font(12, QFont::Medium), textOnPanel(SurfaceStyle::orange()), card);
    column->addWidget(m_upgradeText, 0, Qt::AlignHCenter);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addStretch(1);
    ChipButton::Look chip;
    chip.symbol = QStringLiteral("arrow.up.circle.fill");
    chip.symbolPixelSize = 11;
    chip.titlePixelSize = 12;
    chip.titleWeight = QFont::DemiBold;
    chip.padding = QMargins(12, 5, 12, 5);
    chip.cornerRadius = 6;
    chip.fill = m_talwenGreen;
    m_upgradeChip = new ChipButton(L("upgrade.cta.button"), chip, card);
    m_upgradeChip->setFocusPolicy(Qt::NoFocus);
    buttons->addWidget(m_upgradeChip);

    ChipButton::Look dismiss;
    dismiss.titlePixelSize = 11;
    dismiss.titleWeight = QFont::Normal;
    dismiss.padding = QMargins(8, 5, 8, 5);
    dismiss.foreground = SurfaceStyle::secondaryText(this);
    m_upgradeDismiss = new ChipButton(L("upgrade.cta.dismiss"), dismiss, card);
    m_upgradeDismiss->setFocusPolicy(Qt::NoFocus);
    buttons->addWidget(m_upgradeDismiss);
    buttons->addStretch(1);
    column->addLayout(buttons);

    connect(m_upgradeChip, &ChipButton::clicked, this, &RecordingOverlayView::openPaymentPage);
    // Dismissing clears the error message in AppState; the refresh that follows picks the next
    // slot or nothing.
    connect(m_upgradeDismiss, &ChipButton::clicked, this, [this] { m_appState.setErrorMessage(std::nullopt); });
    return card;
}

QWidget *RecordingOverlayView::buildBottomRow()
{
    auto *bottom = new QWidget(this);
    auto *row = new QHBoxLayout(bottom);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);

    // The mode colour is read once here, and refreshColors keeps the three views up to date when
    // the mode changes later.
    const QColor mode = SurfaceStyle::modeColor(m_appState.currentMode());
    m_polishing = new QWidget(bottom);
    auto *polishing = new QHBoxLayout(m_polishing);
    polishing->setContentsMargins(0, 0, 0, 0);
    polishing->setSpacing(10);
    m_flatLine = new FlatLineView(mode, m_polishing);
    m_spinner = new ActivitySpinner(mode, m_polishing);
    polishing->addWidget(m_flatLine);
    polishing->addWidget(m_spinner);
    row->addWidget(m_polishing);

    m_recording = new QWidget(bottom);
    auto *recording = new QHBoxLayout(m_recording);
    recording->setContentsMargins(0, 0, 0, 0);
    recording->setSpacing(8);
    m_waveform = new AudioWaveformView(28, mode, m_recording);
    m_stop = new SymbolButton(QStringLiteral("stop.fill"), 9, Qt::white, QSize(24, 24), m_talwenGreen, m_recording);
    recording->addWidget(m_waveform);
    m_stop->setAccessibleName(L("overlay.stop"));
    recording->addWidget(m_stop);
    row->addWidget(m_recording);
    row->addStretch(1);

    connect(m_stop, &QAbstractButton::clicked, this, [this] {
        // The stop action may be empty for a panel opened for an error text; setOnStop can supply
        // one later.
        if (m_onStop)
            m_onStop();
    });
    return bottom;
}

void RecordingOverlayView::refresh()
{
    // Every label's text is updated, even for hidden elements, so an element that appears after a
    // fade already has its current text and size.
    const Inputs inputs = Inputs::from(m_appState);
    const TopSlot slot = RecordingOverlayModel::topSlot(inputs);
    m_toastText->setText(referralToastText(inputs.inviteRewardJustGranted));
    m_upgradeText->setText(inputs.errorMessage.value_or(QString()));
    m_errorText->setText(inputs.errorMessage.value_or(QString()));
    QPalette messagePalette = m_errorText->palette();
    messagePalette.setColor(QPalette::WindowText, textOnPanel(RecordingOverlayModel::messageColor(inputs)));
    m_errorText->setPalette(messagePalette);
    m_transcript->setText(transcriptTail(inputs.displayTranscript));
    fitTwoLines(m_upgradeText, contentWidth);
    fitTwoLines(m_errorText, contentWidth);
    // The banner's row also holds the warning symbol and the dismiss button, 6 px apart.
    fitTwoLines(m_bannerText, contentWidth - 11 - 14 - 2 * 6);

    // Only a change of the wanted slot starts a transition. New text in the same slot appears
    // without a fade.
    if (slot != m_topSlot) {
        m_topSlot = slot;
        // When the view is hidden or animations are frozen, any running fade is cancelled and the
        // slot switches at once.
        if (!isVisible() || UiAnimation::frozen()) {
            m_topFade->stop();
            m_fadingOut = false;
            m_fade->setEnabled(false);
            showTopSlot(slot);
        } else if (m_shownTopSlot != TopSlot::nothing) {
            // A fade-out under way shows the newest slot when it ends.
            if (!m_fadingOut)
                fadeTop(false);
        } else {
            // With nothing on show, there is nothing to fade out, so the new element is swapped in
            // at once and faded in.
            showTopSlot(slot);
            fadeTop(true);
        }
    }
    // This follows the shown slot rather than the wanted one, so an element that is fading out
    // stays visible until the fade ends.
    m_topArea->setVisible(m_shownTopSlot != TopSlot::nothing);

    // The bottom row switches at once, without a fade.
    m_bottomRow = RecordingOverlayModel::bottomRow(inputs);
    m_polishing->setVisible(m_bottomRow == BottomRow::polishingLine);
    m_recording->setVisible(m_bottomRow == BottomRow::waveform);
}

void RecordingOverlayView::showTopSlot(TopSlot slot)
{
    m_toast->setVisible(slot == TopSlot::referralToast);
    m_banner->setVisible(slot == TopSlot::fairUseBanner);
    m_upgradeCard->setVisible(slot == TopSlot::upgradeCard);
    m_errorText->setVisible(slot == TopSlot::errorText);
    m_transcript->setVisible(slot == TopSlot::liveTranscript);
    m_topArea->setVisible(slot != TopSlot::nothing);
    m_shownTopSlot = slot;
}

void RecordingOverlayView::fadeTop(bool in)
{
    // From where a fade under way stands.
    const qreal from = m_fade->isEnabled() ? m_fade->opacity() : (in ? 0.0 : 1.0);
    // The direction is set before the animation starts so the finished handler knows whether to
    // swap elements.
    m_fadingOut = !in;
    m_fade->setOpacity(from);
    m_fade->setEnabled(true);
    UiAnimation::run(m_topFade, from, in ? 1.0 : 0.0, topFadeMilliseconds, QEasingCurve::InOutQuad);
}

QColor RecordingOverlayView::textOnPanel(const QColor &hue) const
{
    // The background is the same window colour that paintEvent fills with where there is no
    // compositor.
    return SurfaceStyle::textShade(hue, SurfaceStyle::windowBackground(this));
}

void RecordingOverlayView::refreshColors()
{
    const QColor mode = SurfaceStyle::modeColor(m_appState.currentMode());
    m_waveform->setColor(mode);
    m_flatLine->setColor(mode);
    m_spinner->setColor(mode);
}

void RecordingOverlayView::openPaymentPage()
{
    // A user without an id gets the anonymous id. Nothing opens when no address can be formed or
    // no openUrl action was given.
    const QString userId = m_appState.userId().value_or(AppState::anonymousUserId());
    const QUrl page = paymentPageUrl(BuildSettings::payUrl(), userId);
    if (!page.isEmpty() && m_shell.openUrl)
        m_shell.openUrl(page);
}
