/*
 * Builds the proposed-call card for one PlanItem as a column of five parts: a header, a band of
 * plan rows, the phone and schedule inputs, the confirm button, and a footer shown once the call
 * is confirmed. The card keeps its own copy of the item; each edit updates that copy, refreshes
 * the affected parts and then goes to the owner through Callbacks, while setItem replaces the copy
 * and refreshes everything. The static helpers read or edit an OutboundPlan or PlanItem without
 * touching any widget, and the widgets call them to fill the rows, the warning and the button's
 * state.
 */
#include "UI/Main/Pages/Chat/InlineTaskCard.h"

#include "UI/Common/KitButton.h"

#include "UI/Common/ButtonKeys.h"
#include "UI/Common/KitStyle.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Common/Theme.h"
#include "UI/Common/UiAnimation.h"
#include "UI/Main/Pages/Chat/EditableField.h"
#include "UI/Main/Pages/Chat/GrowingTextEdit.h"
#include "UI/Main/Pages/Chat/PhoneNumberInput.h"
#include "UI/Main/Pages/Chat/PhoneText.h"
#include "UI/Main/Pages/Chat/WhenToCallPicker.h"
#include "Utilities/L10n.h"
#include "Utilities/LocalizedFormat.h"

#include <QActionGroup>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTimerEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The language picker's face, a text button that opens its menu at once: its value where the
// other rows' values begin, then the kit's up-and-down picker arrow, the size of every picker's,
// centred on the text's line. The style's own tool-button face centres the text in a wider box and
// hangs its arrow below the baseline.
class MenuPickerButton final : public QToolButton {
public:
    // With chevronSize written c, a value 80.2 pixels wide asks for 1 + 81 + 6 + c + 6 = 94 + c
    // pixels; paintEvent takes the same amounts back to find the room left for the text.
    static constexpr int textInset = 1;
    static constexpr int chevronGap = 6;
    static constexpr int chevronSize = KitStyle::chevronSize;
    static constexpr int trailing = 6;
    static constexpr int verticalPadding = 4;

    using QToolButton::QToolButton;

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        const int width = textInset + int(std::ceil(metrics.horizontalAdvance(text()))) + chevronGap + chevronSize + trailing;
        const int height = int(std::ceil(metrics.height())) + 2 * verticalPadding;
        return QSize(width, std::max(height, KitStyle::chevronExtent(KitStyle::Chevron::upAndDown).height()));
    }
    // A layout never squeezes the button below its full text; only a maximum width set from
    // outside can, and then paintEvent elides the value.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Return opens the menu as Space does; so do Up and Down, as in the desktop's pickers.
    void keyPressEvent(QKeyEvent *event) override
    {
        // Keys that ButtonKeys::openOnKey takes are not passed on to the tool button's own
        // handling.
        if (!ButtonKeys::openOnKey(this, event))
            QToolButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Hovering shows a light box and pressing makes it opaque; at rest only the text and the
        // chevron are drawn.
        if (underMouse() || isDown()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Theme::withAlpha(Theme::surfaceContainer(), isDown() ? 1.0 : 0.7));
            painter.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        const QFontMetricsF metrics(font());
        const qreal room = width() - textInset - chevronGap - chevronSize - trailing;
        // The text is elided only when it is wider than the room left after the chevron's share.
        const QString shown = metrics.horizontalAdvance(text()) <= room ? text() : metrics.elidedText(text(), Qt::ElideRight, room);
        // The line is centred vertically, and the text sits on its baseline at lineTop plus the
        // ascent.
        const qreal lineTop = (height() - metrics.height()) / 2.0;
        painter.setFont(font());
        painter.setPen(Theme::onSurface());
        painter.drawText(QPointF(textInset, lineTop + metrics.ascent()), shown);
        // The chevron's middle on the middle of the letters (x-height), as the value reads.
        const qreal middle = lineTop + metrics.ascent() - metrics.xHeight() / 2.0;
        // The chevron follows the shown text rather than the right edge, and it appears only while
        // a menu is set.
        if (menu()) {
            const qreal x = textInset + metrics.horizontalAdvance(shown) + chevronGap;
            KitStyle::drawChevron(painter, QPointF(x + chevronSize / 2.0, middle), KitStyle::Chevron::upAndDown, isEnabled());
        }
        ButtonKeys::paintFocusRing(painter, this, QRectF(rect()), 6);
    }
};

// An empty value removes the member from the plan instead of storing an empty string, so rowText
// reads it as absent.
void setOrRemove(std::optional<QString> &field, const QString &text)
{
    if (text.isEmpty())
        field.reset();
    else
        field = text;
}

// Only an explicit true counts: a missing strategy, a missing flag and false all mean the user's
// phone is not asked for.
bool needsUserPhone(const OutboundPlan &plan)
{
    return plan.validationStrategy && plan.validationStrategy->needsUserPhone == std::optional<bool>(true);
}

} // namespace

// Joins, in order, the tryFirst of every contingency that has one: two contingencies with A and B
// give A / B. With no strategy, no list or an empty list the result is nullopt; when no entry has
// a tryFirst it is an empty string, which refreshPlanRows hides just like no value.
std::optional<QString> InlineTaskCard::contingencyLine(const OutboundPlan &plan)
{
    if (!plan.strategy || !plan.strategy->contingencies || plan.strategy->contingencies->isEmpty())
        return std::nullopt;
    QStringList parts;
    for (const OutboundPlan::Contingency &contingency : *plan.strategy->contingencies) {
        if (contingency.tryFirst)
            parts.append(*contingency.tryFirst);
    }
    return parts.join(QStringLiteral(" / "));
}

// A purpose that is blank after trimming falls back to the translated default.
QString InlineTaskCard::userPhonePurposeText(const OutboundPlan &plan)
{
    if (plan.validationStrategy && plan.validationStrategy->userPhonePurpose) {
        const QString purpose = plan.validationStrategy->userPhonePurpose->trimmed();
        if (!purpose.isEmpty())
            return purpose;
    }
    return L("用于短信/回拨确认");
}

// Works on a copy, so the caller decides when the edited plan replaces the card's item.
OutboundPlan InlineTaskCard::commitRow(const OutboundPlan &plan, Row row, const QString &text)
{
    OutboundPlan edited = plan;
    switch (row) {
    case Row::calling:
        setOrRemove(edited.target, text);
        break;
    case Row::toDo:
        // Both branches are lvalues of the same optional type, so the conditional names the member
        // itself: the row writes objective when the plan has one and goal otherwise, matching what
        // rowText reads.
        setOrRemove(edited.objective ? edited.objective : edited.goal, text);
        break;
    case Row::notes:
        setOrRemove(edited.context, text);
        break;
    }
    return edited;
}

// The user's phone takes part in the check only when the plan asks for it.
bool InlineTaskCard::canConfirm(const PlanItem &item)
{
    return PhoneText::canConfirm(item.phoneNumber, item.userPhone, needsUserPhone(item.plan));
}

// There is no warning while the card can be confirmed. Otherwise an unsupported country code, in
// the contact number or in a required user phone, is reported first; any other failure reports the
// contact number's local digit count, for example 2 for a two-digit entry.
std::optional<QString> InlineTaskCard::warningText(const PlanItem &item)
{
    if (canConfirm(item))
        return std::nullopt;
    if (PhoneText::hasUnsupportedCode(item.phoneNumber)
        || (needsUserPhone(item.plan) && PhoneText::hasUnsupportedCode(item.userPhone)))
        return L("chat.phone.unsupportedCode");
    return fillFormat(L("Need at least 3 phone digits — currently %lld."),
                      {QString::number(PhoneText::localDigitCount(item.phoneNumber))});
}

const QList<InlineTaskCard::CallLanguage> &InlineTaskCard::callLanguages()
{
    // Built once, on the first call; the code goes into each menu action's data, and the label is
    // what the menu and the button show.
    static const QList<CallLanguage> languages{
        {QStringLiteral("zh"), QStringLiteral("中文 (Chinese)")},
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("th"), QStringLiteral("Thai (ไทย)")},
        {QStringLiteral("id"), QStringLiteral("Indonesian (Bahasa Indonesia)")},
        {QStringLiteral("vi"), QStringLiteral("Vietnamese (Tiếng Việt)")},
        {QStringLiteral("ja"), QStringLiteral("Japanese (日本語)")},
        {QStringLiteral("ko"), QStringLiteral("Korean (한국어)")},
        {QStringLiteral("ms"), QStringLiteral("Malay (Bahasa Melayu)")},
        {QStringLiteral("tl"), QStringLiteral("Filipino / Tagalog")},
    };
    return languages;
}

QString InlineTaskCard::selectedLanguage(const OutboundPlan &plan)
{
    // A plan without a language reads as English, and the code is lowercased so that a value such
    // as EN still matches the list's lowercase codes.
    return plan.language.value_or(QStringLiteral("en")).toLower();
}

QString InlineTaskCard::rowText(const OutboundPlan &plan, Row row)
{
    // Reads the same members commitRow writes; an absent value reads as an empty string, which the
    // field then shows as its placeholder.
    switch (row) {
    case Row::calling:
        return plan.target.value_or(QString());
    case Row::toDo:
        return plan.objective ? *plan.objective : plan.goal.value_or(QString());
    case Row::notes:
        return plan.context.value_or(QString());
    }
    // Reached only by a value outside Row's cases.
    return {};
}

// ---- The widget ----

namespace {

// The labels' fixed width, so the values of every row start at the same x.
constexpr int kLabelColumn = 64;

QLabel *symbolLabel(const QString &symbol, int size, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    // Drawn at twice the size so that it stays sharp on dense screens and in pictures.
    label->setPixmap(SymbolIcon::pixmap(symbol, size, color, 2.0));
    // Fixed to the symbol's logical size, so the layout never stretches the label.
    label->setFixedSize(size, size);
    return label;
}

// The font is taken by value, so the theme's font is not changed.
QFont spaced(QFont font, qreal spacing)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

QLabel *sectionLabel(const QString &text, QWidget *parent)
{
    return Theme::label(text, spaced(Theme::labelSm(), 0.4), Theme::outline(), parent);
}

QVBoxLayout *column(QWidget *widget, const QMargins &margins, int spacing)
{
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout *row(QWidget *widget, const QMargins &margins, int spacing)
{
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

// The "PROPOSED CALL" capsule.
class Badge final : public QWidget {
public:
    explicit Badge(QWidget *parent) : QWidget(parent)
    {
        auto *layout = row(this, QMargins(10, 5, 10, 5), 6);
        layout->addWidget(symbolLabel(QStringLiteral("phone.arrow.up.right.fill"), 11, Theme::secondary(), this));
        layout->addWidget(Theme::label(L("PROPOSED CALL"), spaced(Theme::labelSm(), 0.6), Theme::secondary(), this));
        // Fixed in both directions, so the capsule keeps its content's size and the header's
        // stretch takes the rest.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A radius of half the height gives round ends.
        const qreal radius = height() / 2.0;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(shape, Theme::withAlpha(Theme::secondary(), 0.12));
    }
};

// The white rounded box that holds the plan rows.
class RowsBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // Insetting half a pixel on each side puts the one-pixel border on whole pixels.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.fillPath(shape, Theme::surfaceContainerLowest());
        painter.setPen(QPen(Theme::withAlpha(Theme::outlineVariant(), 0.5), 1));
        painter.drawPath(shape);
    }
};

// The line between two plan rows, inset from both sides.
class RowDivider final : public QWidget {
public:
    explicit RowDivider(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The 12-pixel insets match the rows' side margins.
        painter.fillRect(rect().adjusted(12, 0, -12, 0), Theme::withAlpha(Theme::outlineVariant(), 0.5));
    }
};

} // namespace

// Disabled until the card calls setState with a confirmable item.
CardConfirmButton::CardConfirmButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setFont(Theme::font(12, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setText(L("Confirm & schedule"));
    setAccessibleName(text());
    setEnabled(false);
}

// Enabled only when the item can be confirmed and no confirmation is running; the fill in
// paintEvent follows canConfirm alone.
void CardConfirmButton::setState(bool canConfirm, bool submitting)
{
    m_canConfirm = canConfirm;
    m_submitting = submitting;
    setEnabled(canConfirm && !submitting);
    setText(submitting ? L("Scheduling…") : L("Confirm & schedule"));
    setAccessibleName(text());
    updateSpinner();
    updateGeometry();
    update();
}

// Sized for the wider of its two titles, so it keeps one width when switching between them; with
// titles of 110.4 and 96 pixels it asks for ceil(16 + 12 + 6 + 110.4 + 16) = 161 × 32.
QSize CardConfirmButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const qreal textWidth = qMax(metrics.horizontalAdvance(L("Scheduling…")), metrics.horizontalAdvance(L("Confirm & schedule")));
    return {int(std::ceil(16 + 12 + 6 + textWidth + 16)), 32};
}

// Showing and hiding start or stop the spinner, since updateSpinner depends on isVisible.
void CardConfirmButton::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    updateSpinner();
}

void CardConfirmButton::hideEvent(QHideEvent *event)
{
    QAbstractButton::hideEvent(event);
    updateSpinner();
}

void CardConfirmButton::updateSpinner()
{
    // The spinner turns only while it can be seen.
    const bool spin = m_submitting && isVisible() && !UiAnimation::frozen();
    // A timer id of 0 means no timer is running; the checks keep a second timer from starting and
    // a stopped one from being killed twice.
    if (spin && !m_spinnerTimer)
        m_spinnerTimer = startTimer(80);
    else if (!spin && m_spinnerTimer) {
        killTimer(m_spinnerTimer);
        m_spinnerTimer = 0;
    }
}

void CardConfirmButton::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_spinnerTimer)
        return QAbstractButton::timerEvent(event);
    // Twelve steps, one per spoke, advancing every 80 ms.
    m_spinnerStep = (m_spinnerStep + 1) % 12;
    update();
}

QRectF CardConfirmButton::titleRect() const
{
    const qreal textWidth = QFontMetricsF(font()).horizontalAdvance(text());
    // The glyph, a 6-pixel gap and the title are centred as one group, and the title's rect begins
    // after the glyph and the gap. Example: width 161, glyph 12 and title 100 give x = 21.5 and a
    // title starting at 39.5.
    const qreal x = (width() - (glyphSize() + 6 + textWidth)) / 2.0;
    return QRectF(x + glyphSize() + 6, 0, textWidth + 1, height());
}

PaintedTitle::Painted CardConfirmButton::paintedTitle() const
{
    // The title with the rect and font that paintEvent draws it in.
    return {text(), text(), titleRect(), font()};
}

void CardConfirmButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    // The fill follows only whether the card can be confirmed: a running confirmation keeps it full.
    painter.fillPath(shape, m_canConfirm ? Theme::secondaryContainer() : Theme::withAlpha(Theme::secondaryContainer(), 0.4));
    // The label colour also follows canConfirm: white on the full fill, or the kit's disabled
    // label colour on the faded fill.
    const QColor label = m_canConfirm ? QColor(Qt::white) : KitButton::disabledLabelOnFill(Theme::secondaryContainer(), 0.4);

    const QRectF title = titleRect();
    const int glyph = glyphSize();
    // The glyph sits left of the title with the same 6-pixel gap, centred on the button's height.
    const QRectF glyphRect(title.left() - 6 - glyph, (height() - glyph) / 2.0, glyph, glyph);
    if (m_submitting) {
        // Twelve spokes, the brightest turning.
        painter.save();
        painter.translate(glyphRect.center());
        for (int i = 0; i < 12; ++i) {
            // A spoke's alpha rises with its distance behind the step: at step 3, spoke 3 gets
            // 0.25, spoke 4 about 0.32 and spoke 2 the full 1.0; each tick moves that order on by
            // one spoke.
            const qreal alpha = 0.25 + 0.75 * (((i - m_spinnerStep + 12) % 12) / 11.0);
            painter.setPen(QPen(Theme::withAlpha(label, alpha), 1.5, Qt::SolidLine, Qt::RoundCap));
            // Each spoke runs from a quarter to half the glyph size above the centre; the painter
            // then turns 30 degrees, and twelve turns make a full circle.
            painter.drawLine(QPointF(0, -glyph / 4.0), QPointF(0, -glyph / 2.0));
            painter.rotate(30);
        }
        painter.restore();
    } else {
        painter.drawPixmap(glyphRect.topLeft(),
                           SymbolIcon::pixmap(QStringLiteral("phone.arrow.up.right.fill"), glyph, label, devicePixelRatioF()));
    }
    painter.setPen(label);
    painter.setFont(font());
    painter.drawText(title, Qt::AlignVCenter | Qt::AlignLeft, text());
    ButtonKeys::paintFocusRing(painter, this, QRectF(rect()), 8);
}

void CardConfirmButton::keyPressEvent(QKeyEvent *event)
{
    // Return presses the button when ButtonKeys::pressOnReturn takes it; other keys get the
    // default handling.
    if (!ButtonKeys::pressOnReturn(this, event))
        QAbstractButton::keyPressEvent(event);
}

InlineTaskCard::InlineTaskCard(const PlanItem &item, Callbacks callbacks, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
    , m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("InlineTaskCard"));
    setMaximumWidth(kMaximumWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The parts are built in column order before refresh runs, because refresh needs every member
    // they set.
    auto *layout = column(this, QMargins(), 0);
    layout->addWidget(buildHeader());
    layout->addWidget(buildPlanSection());
    layout->addWidget(buildInputs());
    layout->addWidget(buildActions());
    layout->addWidget(buildFooter());
    refresh();
}

InlineTaskCard::~InlineTaskCard()
{
    // A field still focused when the card goes loses the focus while the card's parts are being
    // taken down: nothing may reach the card, or its owner, from there.
    for (EditableField *field : {m_calling, m_toDo, m_notes})
        field->disconnect(this);
    // With the callbacks emptied, each guarded call in the card's handlers finds nothing to call.
    m_callbacks = Callbacks();
}

QWidget *InlineTaskCard::buildHeader()
{
    auto *header = new QWidget(this);
    auto *layout = row(header, QMargins(16, 16, 16, 12), 8);
    layout->addWidget(new Badge(header), 0, Qt::AlignVCenter);
    layout->addStretch(1);

    // The Scheduled mark and the edit hint share the header's right end; refresh shows one or the
    // other depending on confirmation.
    m_scheduled = new QWidget(header);
    auto *scheduled = row(m_scheduled, QMargins(), 4);
    scheduled->addWidget(symbolLabel(QStringLiteral("checkmark.circle.fill"), 11, Theme::primary(), m_scheduled));
    scheduled->addWidget(Theme::label(L("Scheduled"), Theme::font(11, QFont::DemiBold), Theme::primary(), m_scheduled));
    layout->addWidget(m_scheduled, 0, Qt::AlignVCenter);

    m_hint = Theme::label(L("Tap any field to edit"), Theme::font(10), Theme::outline(), header);
    layout->addWidget(m_hint, 0, Qt::AlignVCenter);
    return header;
}

QWidget *InlineTaskCard::buildPlanSection()
{
    // Transparent: the card paints the band behind it across its whole width.
    m_planSection = new QWidget(this);
    auto *layout = column(m_planSection, QMargins(16, 0, 16, 12), 12);

    auto *box = new RowsBox(m_planSection);
    auto *rows = column(box, QMargins(), 0);
    // Each divider is kept; the last one, above the If stuck row, is hidden together with that row
    // in refreshPlanRows.
    const auto divider = [this, box, rows] {
        auto *line = new RowDivider(box);
        rows->addWidget(line);
        m_dividers.append(line);
    };
    rows->addWidget(editableRow(QStringLiteral("Calling"), Row::calling, QStringLiteral("Who to call"), m_calling));
    divider();
    rows->addWidget(editableRow(QStringLiteral("To do"), Row::toDo, QStringLiteral("What the agent should do"), m_toDo));
    divider();
    rows->addWidget(languagePickerRow());
    divider();
    rows->addWidget(editableRow(QStringLiteral("Notes"), Row::notes, QStringLiteral("Optional context"), m_notes));
    divider();
    rows->addWidget(readOnlyRow(QStringLiteral("If stuck")));
    layout->addWidget(box);

    QFont italic = Theme::font(12);
    italic.setItalic(true);
    m_narrative = Theme::label(QString(), italic, Theme::onSurfaceVariant(), m_planSection, true);
    layout->addWidget(m_narrative);
    return m_planSection;
}

// `field` is a reference to the card's member, so building the row also stores its EditableField;
// the row's enum value travels with each commit.
QWidget *InlineTaskCard::editableRow(const QString &label, Row which, const QString &placeholder, EditableField *&field)
{
    auto *line = new QWidget(this);
    auto *layout = row(line, QMargins(12, 10, 12, 10), 12);
    QLabel *name = Theme::label(label, Theme::font(12), Theme::outline(), line);
    name->setFixedWidth(kLabelColumn);
    layout->addWidget(name, 0, Qt::AlignTop);
    // The starting text comes from the item the constructor stored.
    field = new EditableField(rowText(m_item.plan, which), placeholder, line);
    // The row's label names the field (a placeholder is only a hint, and goes when text is typed).
    field->editor()->setAccessibleName(label);
    connect(field, &EditableField::committed, this, [this, which](const QString &text) { commit(which, text); });
    layout->addWidget(field, 1);
    return line;
}

QWidget *InlineTaskCard::languagePickerRow()
{
    auto *line = new QWidget(this);
    auto *layout = row(line, QMargins(12, 6, 12, 6), 12);
    QLabel *name = Theme::label(L("In"), Theme::font(12), Theme::outline(), line);
    name->setFixedWidth(kLabelColumn);
    layout->addWidget(name, 0, Qt::AlignVCenter);

    m_languageButton = new MenuPickerButton(line);
    // A click opens the menu at once rather than after a press-and-hold.
    m_languageButton->setPopupMode(QToolButton::InstantPopup);
    m_languageButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_languageButton->setAutoRaise(true);
    m_languageButton->setAttribute(Qt::WA_Hover);
    m_languageButton->setMaximumWidth(240);
    m_languageButton->setFont(Theme::font(13));
    m_languageButton->setAccessibleName(QStringLiteral("Call language"));
    auto *menu = new QMenu(m_languageButton);
    m_languageGroup = new QActionGroup(menu);
    // Exclusive, so checking one language unchecks the rest.
    m_languageGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (const CallLanguage &language : callLanguages()) {
        QAction *action = menu->addAction(language.label);
        action->setCheckable(true);
        action->setData(language.code);
        m_languageGroup->addAction(action);
        // The code is captured by value for each action, so picking an action sends that action's
        // code.
        connect(action, &QAction::triggered, this, [this, code = language.code] { pickLanguage(code); });
    }
    m_languageButton->setMenu(menu);
    layout->addWidget(m_languageButton, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return line;
}

// Stores the row and its value label in members, which refreshPlanRows fills and shows or hides.
QWidget *InlineTaskCard::readOnlyRow(const QString &label)
{
    m_contingencyRow = new QWidget(this);
    auto *layout = row(m_contingencyRow, QMargins(12, 10, 12, 10), 12);
    QLabel *name = Theme::label(label, Theme::font(12), Theme::outline(), m_contingencyRow);
    name->setFixedWidth(kLabelColumn);
    layout->addWidget(name, 0, Qt::AlignTop);
    m_contingency = Theme::label(QString(), Theme::font(13, QFont::DemiBold), Theme::onSurface(), m_contingencyRow, true);
    layout->addWidget(m_contingency, 1);
    return m_contingencyRow;
}

QWidget *InlineTaskCard::buildInputs()
{
    m_inputs = new QWidget(this);
    auto *layout = column(m_inputs, QMargins(16, 12, 16, 12), 12);

    auto *contact = new QWidget(m_inputs);
    auto *contactColumn = column(contact, QMargins(), 6);
    contactColumn->addWidget(sectionLabel(L("CONTACT NUMBER"), contact));
    // The first function returns the card's current contact number; the second passes a new value
    // to writePhone.
    m_phone = new PhoneNumberInput([this] { return m_item.phoneNumber; },
                                   [this](const QString &phone) { writePhone(phone); }, contact);
    m_phone->setSubject(L("CONTACT NUMBER"));
    contactColumn->addWidget(m_phone);
    layout->addWidget(contact);

    m_userPhoneBlock = new QWidget(m_inputs);
    auto *userColumn = column(m_userPhoneBlock, QMargins(), 6);
    auto *userHeading = new QHBoxLayout;
    userHeading->setSpacing(4);
    userHeading->addWidget(sectionLabel(L("YOUR PHONE"), m_userPhoneBlock), 0, Qt::AlignVCenter);
    userHeading->addWidget(Theme::label(L("·"), Theme::font(10), Theme::outline(), m_userPhoneBlock), 0, Qt::AlignVCenter);
    m_purpose = Theme::label(QString(), Theme::font(10), Theme::outline(), m_userPhoneBlock, true);
    // At most two lines.
    m_purpose->setMaximumHeight(int(std::ceil(2 * QFontMetricsF(m_purpose->font()).lineSpacing())));
    userHeading->addWidget(m_purpose, 1, Qt::AlignVCenter);
    userColumn->addLayout(userHeading);
    m_userPhone = new PhoneNumberInput([this] { return m_item.userPhone; },
                                       [this](const QString &phone) { writeUserPhone(phone); }, m_userPhoneBlock);
    m_userPhone->setSubject(L("YOUR PHONE"));
    userColumn->addWidget(m_userPhone);
    layout->addWidget(m_userPhoneBlock);

    auto *time = new QWidget(m_inputs);
    auto *timeColumn = column(time, QMargins(), 6);
    timeColumn->addWidget(sectionLabel(L("WHEN TO CALL"), time));
    // Schedule edits go straight to the owner; the card's copy of scheduledAt is not changed here.
    m_picker = new WhenToCallPicker(m_item.scheduledAt, [this](const std::optional<ReferenceDate> &at) {
        if (m_callbacks.onScheduleEdit)
            m_callbacks.onScheduleEdit(at);
    }, time);
    timeColumn->addWidget(m_picker);
    layout->addWidget(time);

    m_errorLine = new QWidget(m_inputs);
    auto *errorRow = row(m_errorLine, QMargins(), 4);
    errorRow->addWidget(symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 11, Theme::error(), m_errorLine), 0, Qt::AlignTop);
    m_errorText = Theme::label(QString(), Theme::font(11, QFont::Medium), Theme::error(), m_errorLine, true);
    errorRow->addWidget(m_errorText, 1);
    layout->addWidget(m_errorLine);

    m_warning = Theme::label(QString(), Theme::font(10), Theme::outline(), m_inputs, true);
    layout->addWidget(m_warning);
    return m_inputs;
}

QWidget *InlineTaskCard::buildActions()
{
    m_actions = new QWidget(this);
    auto *layout = row(m_actions, QMargins(16, 12, 16, 12), 8);
    layout->addStretch(1);
    m_confirm = new CardConfirmButton(m_actions);
    connect(m_confirm, &QAbstractButton::clicked, this, [this] {
        // The click is checked again against the card's current copy, so onConfirm is called only
        // for a confirmable item with no confirmation running.
        if (m_callbacks.onConfirm && canConfirm(m_item) && !m_item.isSubmitting)
            m_callbacks.onConfirm();
    });
    layout->addWidget(m_confirm);
    return m_actions;
}

QWidget *InlineTaskCard::buildFooter()
{
    m_footer = new QWidget(this);
    auto *layout = row(m_footer, QMargins(16, 10, 16, 10), 8);
    layout->addWidget(symbolLabel(QStringLiteral("checkmark.circle.fill"), 14, Theme::primary(), m_footer));
    layout->addWidget(Theme::label(L("Scheduled — see status above."), Theme::font(12), Theme::onSurfaceVariant(), m_footer));
    layout->addStretch(1);
    return m_footer;
}

// The owner's item replaces every local edit; a field the user is typing in keeps its text,
// because EditableField::setText ignores values while it is editing.
void InlineTaskCard::setItem(const PlanItem &item)
{
    m_item = item;
    refresh();
}

void InlineTaskCard::commit(Row which, const QString &text)
{
    const OutboundPlan edited = commitRow(m_item.plan, which, text);
    // The card reads its own edit until the owner hands the item back, so that two edits in a
    // row never build on a stale plan.
    m_item.plan = edited;
    // A row edit changes no phone or confirmation state, so only the rows are refreshed.
    refreshPlanRows();
    if (m_callbacks.onPlanEdit)
        m_callbacks.onPlanEdit(edited);
}

void InlineTaskCard::pickLanguage(const QString &code)
{
    OutboundPlan edited = m_item.plan;
    // The code is stored as the menu gave it; selectedLanguage lowercases it again when reading.
    edited.language = code;
    m_item.plan = edited;
    refreshPlanRows();
    if (m_callbacks.onPlanEdit)
        m_callbacks.onPlanEdit(edited);
}

void InlineTaskCard::writePhone(const QString &phone)
{
    m_item.phoneNumber = phone;
    // A phone edit changes only the warning and the button's state.
    refreshValidity();
    if (m_callbacks.onPhoneEdit)
        m_callbacks.onPhoneEdit(phone);
}

void InlineTaskCard::writeUserPhone(const QString &phone)
{
    m_item.userPhone = phone;
    refreshValidity();
    if (m_callbacks.onUserPhoneEdit)
        m_callbacks.onUserPhoneEdit(phone);
}

void InlineTaskCard::refresh()
{
    // Confirmation swaps the hint for the Scheduled mark.
    m_scheduled->setVisible(m_item.confirmed);
    m_hint->setVisible(!m_item.confirmed);
    refreshPlanRows();

    // An empty narrative is hidden just like a missing one.
    const bool hasNarrative = m_item.narrative && !m_item.narrative->isEmpty();
    m_narrative->setText(hasNarrative ? *m_item.narrative : QString());
    m_narrative->setVisible(hasNarrative);

    // Confirmation replaces the inputs and the button by the footer; the plan rows stay editable.
    m_inputs->setVisible(!m_item.confirmed);
    m_actions->setVisible(!m_item.confirmed);
    m_footer->setVisible(m_item.confirmed);

    // Same rule as needsUserPhone: only an explicit true shows the second phone block.
    const bool needsUserPhone = m_item.plan.validationStrategy
        && m_item.plan.validationStrategy->needsUserPhone == std::optional<bool>(true);
    m_userPhoneBlock->setVisible(needsUserPhone);
    m_purpose->setText(userPhonePurposeText(m_item.plan));

    m_errorText->setText(m_item.errorText.value_or(QString()));
    // The error line follows whether an error text is present, so an empty text still shows the
    // icon.
    m_errorLine->setVisible(m_item.errorText.has_value());
    refreshValidity();
}

void InlineTaskCard::refreshPlanRows()
{
    // A field being edited ignores these values, so refreshing never overwrites the user's typing.
    m_calling->setText(rowText(m_item.plan, Row::calling));
    m_toDo->setText(rowText(m_item.plan, Row::toDo));
    m_notes->setText(rowText(m_item.plan, Row::notes));

    // A language outside the list selects nothing until the user picks one.
    const QString selected = selectedLanguage(m_item.plan);
    QString shown;
    for (QAction *action : m_languageGroup->actions()) {
        // Every action is set, so a language that no longer matches is unchecked; when nothing
        // matches, the button's text stays empty.
        const bool match = action->data().toString() == selected;
        action->setChecked(match);
        if (match)
            shown = action->text();
    }
    m_languageButton->setText(shown);
    // The platform's menu button names its subject only: the language goes into the name.
    m_languageButton->setAccessibleName(shown.isEmpty() ? QStringLiteral("Call language")
                                                        : QStringLiteral("Call language, ") + shown);

    const std::optional<QString> line = contingencyLine(m_item.plan);
    // No line and an empty line both hide the row.
    const bool showStuck = line && !line->isEmpty();
    m_contingency->setText(line.value_or(QString()));
    m_contingencyRow->setVisible(showStuck);
    // The last row shown has no divider under it.
    m_dividers.last()->setVisible(showStuck);
}

void InlineTaskCard::refreshValidity()
{
    // The warning is visible only when there is one, and the button gets the same canConfirm that
    // the click handler checks.
    const std::optional<QString> warning = warningText(m_item);
    m_warning->setText(warning.value_or(QString()));
    m_warning->setVisible(warning.has_value());
    m_confirm->setState(canConfirm(m_item), m_item.isSubmitting);
}

void InlineTaskCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 16, 16);
    painter.fillPath(shape, Theme::surfaceContainerLowest());
    // The plan's band runs across the whole card.
    QPainterPath band;
    band.addRect(QRectF(0, m_planSection->y(), width(), m_planSection->height()));
    // Intersecting with the card's rounded shape keeps the band, which spans the plan section's y
    // and height, inside the card's corners.
    painter.fillPath(shape.intersected(band), Theme::surfaceContainerLow());
    QPainterPath edge;
    // The 1.5-pixel pen is inset by half its width so the whole stroke stays inside the card, and
    // the radius shrinks from 16 by the same 0.75.
    edge.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 15.25, 15.25);
    painter.setPen(QPen(Theme::withAlpha(Theme::secondary(), 0.35), 1.5));
    painter.drawPath(edge);
}
