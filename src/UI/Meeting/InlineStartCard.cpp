/*
 * Builds the home card for starting a meeting: a feature list, a pill that picks the target
 * language from a menu, a round start button, and a two-segment mode picker with a switch notice
 * below it. MeetingStartModel holds the state. User actions call chooseLanguage, selectMode or
 * startMeeting on it, and its change signals drive the four refresh methods, which the constructor
 * also runs once. StartButton draws its circle, shadow and spinner itself and scales down while
 * starting. SwitchNotice paints its text scaled and faded, under an animation that also grows its
 * height.
 */
#include "UI/Meeting/InlineStartCard.h"

#include "Models/MeetingLanguage.h"
#include "UI/Common/ArrowKeys.h"
#include "UI/Common/ButtonKeys.h"
#include "UI/Common/CardShadowEffect.h"
#include "UI/Common/KitAccessible.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Common/Theme.h"
#include "UI/Common/UiAnimation.h"
#include "UI/Meeting/MeetingStartModel.h"
#include "UI/Meeting/MeetingWidgets.h"
#include "Utilities/L10n.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr int startDiameter = 96;
constexpr int startShadowRoom = 22; // the shadow's blur and offset, inside the button's rectangle

// Both lines of a mode option use this centred 12-point label; refreshMode later sets their fonts
// and colours.
QLabel *modeLabel(const QString &text, QWidget *parent)
{
    auto *label = Theme::label(text, Theme::font(12), Theme::onSurface(), parent);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

} // namespace

// MARK: - SwitchNotice

SwitchNotice::SwitchNotice(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
}

// Opacity is clamped to 0–1. Adding 1 to both sides lets qFuzzyCompare work near 0, where it fails
// on raw values. Unchanged values skip the repaint.
void SwitchNotice::setScaleAndOpacity(qreal scale, qreal opacity)
{
    opacity = qBound<qreal>(0, opacity, 1);
    if (qFuzzyCompare(m_scale, scale) && qFuzzyCompare(1 + m_opacity, 1 + opacity))
        return;
    m_scale = scale;
    m_opacity = opacity;
    update();
}

void SwitchNotice::paintEvent(QPaintEvent *)
{
    // Fully transparent means nothing is drawn at all.
    if (m_opacity <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(m_opacity);
    // While the picker makes room the label is shorter than its line: the line keeps its place at
    // the top and is cut by the label's edge, as the room grows.
    const QRectF line(0, 0, width(), qMax(height(), sizeHint().height()));
    // Scaling happens about the line's centre: move the origin there, scale, then move back. At
    // progress 0 the text is 95 % of its size about that point.
    const QPointF centre = line.center();
    painter.translate(centre);
    painter.scale(m_scale, m_scale);
    painter.translate(-centre);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    // The text is drawn here rather than by QLabel::paintEvent, so the scale and opacity apply to
    // it.
    painter.drawText(line, int(alignment()) | Qt::TextSingleLine, text());
}

// MARK: - StartButton

StartButton::StartButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_scaleAnimation(new QVariantAnimation(this))
    , m_spinner(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("startButton"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(L("meeting.home.start"));
    // Fixed at 140 by 140 points: the 96-point circle plus 22 points of shadow room on each side.
    setFixedSize(sizeHint());
    m_scaleAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_scaleAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_scale = value.toReal();
        update();
    });
    // One full turn every 900 ms, repeated without end because the loop count is -1.
    m_spinner->setStartValue(0.0);
    m_spinner->setEndValue(360.0);
    m_spinner->setDuration(900);
    m_spinner->setLoopCount(-1);
    connect(m_spinner, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_spin = value.toReal();
        update();
    });
}

QSize StartButton::sizeHint() const
{
    return QSize(startDiameter + 2 * startShadowRoom, startDiameter + 2 * startShadowRoom);
}

void StartButton::setStarting(bool starting)
{
    // A repeated value returns early, so the animations are not restarted.
    if (m_starting == starting)
        return;
    m_starting = starting;
    // Disabled while starting, so further clicks cannot start another meeting.
    setEnabled(!starting);
    const qreal target = starting ? 0.97 : 1.0;
    // When UiAnimation::duration gives 0, the scale jumps straight to its target. Otherwise it
    // animates from the current scale, so reversing mid-way does not jump.
    const int duration = UiAnimation::duration(150);
    m_scaleAnimation->stop();
    if (duration == 0) {
        m_scale = target;
    } else {
        m_scaleAnimation->setDuration(duration);
        m_scaleAnimation->setStartValue(m_scale);
        m_scaleAnimation->setEndValue(target);
        m_scaleAnimation->start();
    }
    // The spinner runs only while starting with animations not frozen; any other case stops it.
    if (starting && !UiAnimation::frozen())
        m_spinner->start();
    else
        m_spinner->stop();
    update();
}

void StartButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Everything below is drawn about the widget's centre and scaled, so the circle, shadow and
    // icon shrink together to 97 %.
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.scale(m_scale, m_scale);
    const QRectF circle(-startDiameter / 2.0, -startDiameter / 2.0, startDiameter, startDiameter);

    // Static: blurred once and reused by every StartButton, in the theme colour current at that
    // first paint.
    static const QImage shadow = CardShadowEffect::blurredShape(QSize(startDiameter, startDiameter), startDiameter / 2.0,
                                                                Theme::withAlpha(Theme::primary(), 0.30), 14);
    // Placed 14 points left of the circle's corner and 14 up plus 4 down, so the shadow falls 4
    // points lower than it reaches sideways.
    painter.drawImage(circle.topLeft() + QPointF(-14, -14 + 4), shadow);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::primaryContainer());
    painter.drawEllipse(circle);

    ButtonKeys::paintFocusRingEllipse(painter, this, circle);
    if (m_starting) {
        // A 32-point ring centred in the circle. Qt arc angles are in sixteenths of a degree with
        // positive counter-clockwise, so a growing m_spin turns the 100-degree arc clockwise from
        // 12 o'clock. The early return leaves out the waveform while starting.
        const QRectF ring(-16, -16, 32, 32);
        painter.setPen(QPen(Theme::withAlpha(Qt::white, 0.35), 3.5));
        painter.drawEllipse(ring);
        painter.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(ring, int((90 - m_spin) * 16), 100 * 16);
        return;
    }
    // The pixmap is rendered at the screen's pixel ratio times the current scale, but never below
    // 2, so the symbol stays sharp when scaled.
    const qreal ratio = devicePixelRatioF() * m_scale;
    const QPixmap symbol = SymbolIcon::pixmap(QStringLiteral("waveform"), 40, Qt::white, std::max<qreal>(2, ratio));
    painter.drawPixmap(QRectF(-20, -20, 40, 40), symbol, QRectF(QPointF(0, 0), symbol.size()));
}

void StartButton::keyPressEvent(QKeyEvent *event)
{
    // Return presses the button; any other key goes to the default handling.
    if (!ButtonKeys::pressOnReturn(this, event))
        QAbstractButton::keyPressEvent(event);
}

// MARK: - InlineStartCard

InlineStartCard::InlineStartCard(MeetingStartModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("inlineStartCard"));
    setGraphicsEffect(new CardShadowEffect(16, QColor(0, 0, 0, 13), 8, QPointF(0, 2), this));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 48, 24, 48);
    column->setSpacing(24);
    column->addWidget(buildFeatures());
    // The start button's rectangle holds its shadow: the gaps around the circle stay 24 points.
    auto *centre = new QVBoxLayout;
    // Spacing of 2 plus the 22 points of shadow room inside the start button gives 24-point gaps
    // around the visible circle.
    centre->setSpacing(24 - startShadowRoom);
    centre->addWidget(buildLanguagePicker(), 0, Qt::AlignHCenter);
    m_start = new StartButton(this);
    centre->addWidget(m_start, 0, Qt::AlignHCenter);
    centre->addWidget(buildEnginePicker(), 0, Qt::AlignHCenter);
    column->addLayout(centre);

    connect(m_start, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->startMeeting();
    });
    connect(model, &MeetingStartModel::targetLanguageChanged, this, &InlineStartCard::refreshLanguage);
    connect(model, &MeetingStartModel::useSonioxTranslationChanged, this, &InlineStartCard::refreshMode);
    connect(model, &MeetingStartModel::isStartingChanged, this, &InlineStartCard::refreshStarting);
    connect(model, &MeetingStartModel::showSwitchToastChanged, this, &InlineStartCard::refreshToast);
    refreshLanguage();
    refreshMode();
    refreshStarting();
    refreshToast();
}

QWidget *InlineStartCard::buildFeatures()
{
    auto *list = new QWidget(this);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    // Three fixed rows, each a filled checkmark beside a 14-point label that takes the row's spare
    // width.
    for (const char *key : {"meeting.home.feature.diarize", "meeting.home.feature.translate", "meeting.home.feature.review"}) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(new SymbolView(QStringLiteral("checkmark.circle.fill"), 15, Theme::primary(), list));
        auto *text = Theme::label(L(key), Theme::font(14), Theme::onSurface(), list, true);
        row->addWidget(text, 1);
        rows->addLayout(row);
    }
    return list;
}

QWidget *InlineStartCard::buildLanguagePicker()
{
    auto *button = new PanelButton(this);
    button->setObjectName(QStringLiteral("targetLanguageButton"));
    button->setRadius(-1);
    button->setPadding(QMargins(16, 8, 16, 8));
    button->setFill(Theme::withAlpha(Theme::primaryContainer(), 0.12));
    button->setStroke(Theme::withAlpha(Theme::primary(), 0.22));
    button->addChild(Theme::label(L("meeting.home.target.label"), Theme::font(13), Theme::onSurfaceVariant()));
    m_languageName = Theme::label(QString(), Theme::font(13, QFont::DemiBold), Theme::primary());
    m_languageName->setObjectName(QStringLiteral("targetLanguageName"));
    button->addChild(m_languageName);
    button->addChild(new SymbolView(QStringLiteral("chevron.up.chevron.down"), 9, Theme::primary()));
    m_languageButton = button;

    // One checkable action per language, carrying its code as data. Triggering one calls
    // chooseLanguage, and the check marks are then set from the model by refreshLanguage.
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("targetLanguageMenu"));
    for (const MeetingLanguage &language : MeetingLanguage::all()) {
        QAction *item = m_menu->addAction(MeetingLanguage::nameFor(language.code));
        item->setData(language.code);
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, code = language.code] {
            if (m_model)
                m_model->chooseLanguage(code);
        });
    }
    connect(button, &QAbstractButton::clicked, this, [this, button] {
        // The menu opens 4 points below the button's bottom-left corner.
        ButtonKeys::popupAtChoice(m_menu, button->mapToGlobal(QPoint(0, button->height() + 4)));
    });
    return button;
}

PanelButton *InlineStartCard::modeOption(const QString &title, const QString &subtitle, bool fast)
{
    auto *option = new PanelButton;
    // fast selects the object name and is the value passed to selectMode on click.
    option->setObjectName(fast ? QStringLiteral("fastSegment") : QStringLiteral("polishSegment"));
    option->setRadius(-1);
    option->setPadding(QMargins(16, 6, 16, 6));
    option->setCheckable(true);
    KitAccessible::setRole(option, QAccessible::RadioButton);
    // Named by its own words, not by whatever labels it happens to hold.
    option->setAccessibleName(title);
    option->setAccessibleDescription(subtitle);
    auto *column = new QWidget;
    auto *texts = new QVBoxLayout(column);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    auto *titleLabel = modeLabel(title, column);
    titleLabel->setObjectName(QStringLiteral("modeTitle"));
    auto *cost = modeLabel(subtitle, column);
    cost->setObjectName(QStringLiteral("modeCost"));
    texts->addWidget(titleLabel);
    texts->addWidget(cost);
    option->addChild(column);
    // A click only informs the model; the checked state and look come from refreshMode once the
    // model reports the change.
    connect(option, &QAbstractButton::clicked, this, [this, fast] {
        if (m_model)
            m_model->selectMode(fast);
    });
    return option;
}

QWidget *InlineStartCard::buildEnginePicker()
{
    auto *picker = new QWidget(this);
    auto *column = new QVBoxLayout(picker);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *capsule = new RoundedPanel(picker);
    capsule->setRadius(-1);
    capsule->setFill(Theme::surfaceContainerLow());
    capsule->setStroke(Theme::withAlpha(Theme::outlineVariant(), 0.6));
    auto *segments = new QHBoxLayout(capsule);
    segments->setContentsMargins(2, 2, 2, 2);
    segments->setSpacing(0);
    m_fast = modeOption(L("meeting.home.mode.fast"), L("meeting.home.mode.fast.cost"), true);
    m_polish = modeOption(L("meeting.home.mode.polish"), L("meeting.home.mode.polish.cost"), false);
    // The options are made without a parent and moved into the capsule here.
    m_fast->setParent(capsule);
    m_polish->setParent(capsule);
    segments->addWidget(m_fast);
    segments->addWidget(m_polish);
    // A choice of one: the arrows move it from one segment to the other.
    (new ArrowKeys(ArrowKeys::Kind::choice, this))->setMembers(QList<QWidget *>{m_fast, m_polish});
    column->addWidget(capsule, 0, Qt::AlignHCenter);
    m_toast = new SwitchNotice(picker);
    m_toast->setFont(Theme::font(11, QFont::Medium));
    Theme::setTextColor(m_toast, Theme::primary());
    m_toast->setText(L("meeting.home.mode.switch_toast"));
    m_toast->setObjectName(QStringLiteral("switchToast"));
    m_toast->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_toast, 0, Qt::AlignHCenter);
    // The notice comes and goes scaled from 95 % about its centre and faded, while the picker
    // grows and shrinks to make room for it.
    m_toastAnimation = new QVariantAnimation(this);
    m_toastAnimation->setObjectName(QStringLiteral("switchToastAnimation"));
    // For progress p the scale is 0.95 + 0.05p, the opacity is p, and the height cap is p times
    // the hint. For example, p = 0.5 gives scale 0.975, half opacity and half the height. At 1 the
    // cap is lifted entirely.
    connect(m_toastAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_toastProgress = value.toReal();
        m_toast->setScaleAndOpacity(0.95 + 0.05 * m_toastProgress, m_toastProgress);
        m_toast->setMaximumHeight(m_toastProgress >= 1 ? QWIDGETSIZE_MAX
                                                       : qRound(m_toastProgress * m_toast->sizeHint().height()));
    });
    // The notice is hidden only after fading fully out. The cap is lifted in both cases so a later
    // show is not held at a partial height.
    connect(m_toastAnimation, &QVariantAnimation::finished, this, [this] {
        if (m_toastProgress <= 0)
            m_toast->hide();
        m_toast->setMaximumHeight(QWIDGETSIZE_MAX);
    });
    return picker;
}

QAbstractButton *InlineStartCard::fastSegment() const
{
    return m_fast;
}

QAbstractButton *InlineStartCard::polishSegment() const
{
    return m_polish;
}

void InlineStartCard::refreshLanguage()
{
    if (!m_model)
        return;
    const QString code = m_model->targetLanguage();
    m_languageName->setText(MeetingLanguage::nameFor(code));
    // The picker names its subject and the language it shows.
    m_languageButton->setAccessibleName(L("meeting.home.target.label") + QStringLiteral(", ") + m_languageName->text());
    // Only the exact code is checked: a stored code outside the table checks nothing.
    for (QAction *item : m_menu->actions())
        item->setChecked(item->data().toString() == code);
}

void InlineStartCard::refreshMode()
{
    if (!m_model)
        return;
    // true selects the fast segment: an option is selected when whether it is m_fast matches fast.
    const bool fast = m_model->useSonioxTranslation();
    for (PanelButton *option : {m_fast, m_polish}) {
        const bool selected = (option == m_fast) == fast;
        option->setChecked(selected);
        option->setFill(selected ? Theme::surfaceContainerLowest() : QColor(Qt::transparent));
        // The unselected segment drops its graphics effect, and so its shadow.
        if (selected)
            option->setShadow(QColor(0, 0, 0, 15), 3, QPointF(0, 1));
        else
            option->setGraphicsEffect(nullptr);
        // Found by the object names given in modeOption.
        auto *title = option->findChild<QLabel *>(QStringLiteral("modeTitle"));
        auto *cost = option->findChild<QLabel *>(QStringLiteral("modeCost"));
        title->setFont(Theme::font(12, selected ? QFont::DemiBold : QFont::Medium));
        Theme::setTextColor(title, selected ? Theme::onSurface() : Theme::onSurfaceMuted());
        cost->setFont(Theme::font(9, QFont::Medium));
        // The muted grey is already the lightest that reads on the card: an unchosen mode's cost keeps it.
        Theme::setTextColor(cost, Theme::onSurfaceMuted());
    }
}

void InlineStartCard::refreshStarting()
{
    if (m_model)
        m_start->setStarting(m_model->isStarting());
}

void InlineStartCard::refreshToast()
{
    if (!m_model)
        return;
    const bool show = m_model->showSwitchToast();
    // Shown before the animation starts so it can grow in. Hiding waits for the animation's
    // finished handler.
    if (show)
        m_toast->show();
    // A card not on screen shows the end state at once.
    const int milliseconds = isVisible() ? toastMilliseconds : 0;
    // Animates from the current progress towards 1 or 0, so reversing mid-way continues from where
    // it was.
    UiAnimation::run(m_toastAnimation, m_toastProgress, show ? 1.0 : 0.0, milliseconds, QEasingCurve::InOutQuad);
}

void InlineStartCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::surfaceContainerLowest());
    // The card's white rounded background, radius 16; its shadow comes from the CardShadowEffect
    // set in the constructor.
    painter.drawRoundedRect(QRectF(rect()), 16, 16);
}
