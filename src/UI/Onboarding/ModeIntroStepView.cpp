/*
 * Builds the mode step, which asks the user to switch to the polish mode and shows two ways to do
 * it side by side. One card holds the mode chord above three mode rows; the other holds an
 * imitation tray strip and a three-row menu. `refresh` makes every row follow AppState's current
 * mode. It also sets the strip's mode and shows the orange warning while `passes` rejects that
 * mode. The passed flag is rewritten on each non-spontaneous show and on each mode change. The
 * chord caps are swapped for an "unset" label when the mode chord has no keys.
 */
#include "UI/Onboarding/ModeIntroStepView.h"

#include "App/AppState.h"
#include "UI/Common/HotkeyVisual.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Onboarding/FauxMenuBar.h"
#include "UI/Onboarding/OnboardingStyle.h"
#include "Utilities/L10n.h"
#include "Utilities/LocalizedFormat.h"

#include <QAccessibleWidget>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// This order fixes the row order in both cards; `refresh` finds each row by its mode, not its
// position.
const TranscriptionMode allModes[] = {TranscriptionMode::polish, TranscriptionMode::direct, TranscriptionMode::translate};

QString modeKey(TranscriptionMode mode)
{
    // The key is built from the mode's raw value, and `warningText` looks it up through `L`.
    return QStringLiteral("mode.") + TranscriptionModes::rawValue(mode);
}

// A rounded rectangle behind its children: a fill and an inner outline.
class RoundedBox : public QWidget {
public:
    RoundedBox(qreal radius, QWidget *parent)
        : QWidget(parent)
        , m_radius(radius)
    {
    }
    void setLook(QColor fill, QColor stroke, qreal lineWidth)
    {
        m_fill = std::move(fill);
        m_stroke = std::move(stroke);
        m_lineWidth = lineWidth;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Insetting by half the line width keeps the whole stroke inside the widget's rectangle.
        const qreal inset = m_lineWidth / 2;
        const QRectF shape = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        painter.setBrush(m_fill);
        // No outline is drawn when the width is zero or the stroke is fully transparent.
        painter.setPen(m_lineWidth > 0 && m_stroke.alpha() > 0 ? QPen(m_stroke, m_lineWidth) : QPen(Qt::NoPen));
        painter.drawRoundedRect(shape, m_radius, m_radius);
    }

private:
    qreal m_radius;
    QColor m_fill = Qt::transparent;
    QColor m_stroke = Qt::transparent;
    qreal m_lineWidth = 0;
};

// The property is a marker: the factory recognises a mode row by its presence and reads the
// checked state from its value.
const char *const currentModeProperty = "modeRowIsCurrent";

// A mode row reads as a radio button, the current mode checked: the tick alone says it on screen.
class ModeRowInterface final : public QAccessibleWidget {
public:
    explicit ModeRowInterface(QWidget *row) : QAccessibleWidget(row, QAccessible::RadioButton) {}
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        // The checked state is read from the property each time assistive technology asks, so it
        // needs no state of its own.
        state.checked = widget()->property(currentModeProperty).toBool();
        return state;
    }
};

QAccessibleInterface *modeRowFactory(const QString &className, QObject *object)
{
    // ModeRow declares no Q_OBJECT, so its meta-object class name is QWidget. The property check
    // separates mode rows from every other plain QWidget, which falls through to the default
    // interface through nullptr.
    if (className == QLatin1String("QWidget") && object && object->property(currentModeProperty).isValid())
        return new ModeRowInterface(static_cast<QWidget *>(object));
    return nullptr;
}

// One mode in either card: the hotkey card's row (tick, mode symbol, outline in the mode's colour)
// or the imitation menu's row (filled circle or ring, control background, outline).
class ModeRow final : public RoundedBox {
public:
    enum class Kind { hotkeyCard, menu };

    ModeRow(Kind kind, TranscriptionMode mode, QWidget *parent)
        : RoundedBox(kind == Kind::menu ? 8 : 6, parent)
        , m_kind(kind)
        , m_mode(mode)
    {
        using namespace OnboardingStyle;
        // A function-local static is initialised once, so the factory is installed only by the
        // first row ever built.
        static const bool factoryInstalled = [] {
            QAccessible::installFactory(modeRowFactory);
            return true;
        }();
        Q_UNUSED(factoryInstalled);
        // Setting the property at construction means the factory already recognises the row before
        // `setCurrent` is ever called.
        setProperty(currentModeProperty, false);
        setAccessibleName(modeName(mode));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 6, 8, 6);
        row->setSpacing(8);
        m_mark = new QLabel(this);
        m_mark->setFixedSize(kind == Kind::menu ? 14 : 14, 14);
        m_mark->setAlignment(Qt::AlignCenter);
        row->addWidget(m_mark, 0, Qt::AlignVCenter);
        if (kind == Kind::hotkeyCard) {
            QLabel *symbolLabel = symbol(modeSymbol(mode), 13, modeColor(mode), this);
            symbolLabel->setFixedWidth(18);
            row->addWidget(symbolLabel, 0, Qt::AlignVCenter);
        }
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        const bool menu = kind == Kind::menu;
        texts->addWidget(label(modeName(mode), OnboardingStyle::font(menu ? 12 : 13, QFont::DemiBold), primaryText(this), this, Qt::AlignLeft, false));
        texts->addWidget(label(modeDescription(mode), OnboardingStyle::font(menu ? 10 : 11), secondaryText(this), this, Qt::AlignLeft, false));
        row->addLayout(texts);
        row->addStretch(1);
    }

    TranscriptionMode mode() const { return m_mode; }
    bool isCurrent() const { return m_current; }

    void setCurrent(bool current)
    {
        using namespace OnboardingStyle;
        m_current = current;
        setProperty(currentModeProperty, current);
        // This gray gives the ring and the outline of menu rows that are not current.
        const QColor gray(142, 142, 147);
        if (m_kind == Kind::hotkeyCard) {
            m_mark->setPixmap(current ? SymbolIcon::pixmap(QStringLiteral("checkmark"), 11, talwenGreen(), 2) : QPixmap());
            // A hotkey-card row has no fill; only the current row gets a 2 pixel outline in its
            // mode's colour.
            setLook(Qt::transparent, current ? modeColor(m_mode) : QColor(Qt::transparent), 2);
        } else {
            m_mark->setPixmap(current ? SymbolIcon::pixmap(QStringLiteral("checkmark.circle.fill"), 14, modeColor(m_mode), 2)
                                      : SymbolIcon::pixmap(QStringLiteral("circle"), 14, withAlpha(gray, 0.3), 2));
            // A menu row is filled with the base colour; the current row gets a 2 pixel outline in
            // its mode's colour and the others a 1 pixel faint gray one.
            setLook(palette().color(QPalette::Base), current ? modeColor(m_mode) : withAlpha(gray, 0.18), current ? 2 : 1);
        }
    }

private:
    Kind m_kind;
    TranscriptionMode m_mode;
    bool m_current = false;
    QLabel *m_mark = nullptr;
};

RoundedBox *methodCard(QWidget *parent, QVBoxLayout *&content)
{
    auto *card = new RoundedBox(10, parent);
    const QColor secondary = OnboardingStyle::secondaryText(parent);
    card->setLook(OnboardingStyle::withAlpha(secondary, 0.06 / 0.55), OnboardingStyle::withAlpha(secondary, 0.18 / 0.55), 1);
    // Expanding width lets the two cards, each added with stretch 1, split the row evenly.
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    content = new QVBoxLayout(card);
    content->setContentsMargins(14, 14, 14, 14);
    content->setSpacing(12);
    return card;
}

} // namespace

ModeIntroStepView::ModeIntroStepView(AppState &appState, StepFlag passed, bool trayAvailable, QDateTime now, QWidget *parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_passed(std::move(passed))
{
    setObjectName(QStringLiteral("ModeIntroStepView"));
    using namespace OnboardingStyle;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    column->setAlignment(Qt::AlignCenter);
    column->addWidget(label(L("把输入模式切换为润色模式"), OnboardingStyle::font(28, QFont::Bold), primaryText(this), this));

    auto *cards = new QHBoxLayout;
    cards->setSpacing(16);

    // `methodCard` sets this through its reference parameter to the card's inner column.
    QVBoxLayout *first = nullptr;
    RoundedBox *method1 = methodCard(this, first);
    first->addWidget(label(L("方式一"), OnboardingStyle::font(13, QFont::DemiBold), secondaryText(this), method1, Qt::AlignLeft, false));
    auto *chordRow = new QHBoxLayout;
    chordRow->setSpacing(10);
    // The chord given here is only a starting value; `refreshChord` at the end of the constructor
    // decides between the caps and the unset label.
    m_chord = new HotkeyVisual(appState.modeHotkeySpec(), HotkeyVisual::Size::small, false, method1);
    m_unset = label(L("（未设置）"), OnboardingStyle::font(13), secondaryText(this), method1, Qt::AlignLeft, false);
    chordRow->addWidget(m_chord);
    chordRow->addWidget(m_unset);
    chordRow->addWidget(label(L("按下快捷键切换模式"), OnboardingStyle::font(13), secondaryText(this), method1, Qt::AlignLeft, false));
    chordRow->addStretch(1);
    first->addLayout(chordRow);
    auto *introRows = new QVBoxLayout;
    introRows->setSpacing(6);
    introRows->setContentsMargins(0, 2, 0, 0);
    for (TranscriptionMode mode : allModes) {
        auto *row = new ModeRow(ModeRow::Kind::hotkeyCard, mode, method1);
        introRows->addWidget(row);
        // `m_rows` collects the three hotkey-card rows and then the three menu rows, so `refresh`
        // updates all six.
        m_rows.push_back(row);
    }
    first->addLayout(introRows);
    first->addStretch(1);

    QVBoxLayout *second = nullptr;
    RoundedBox *method2 = methodCard(this, second);
    second->addWidget(label(L("方式二"), OnboardingStyle::font(13, QFont::DemiBold), secondaryText(this), method2, Qt::AlignLeft, false));
    m_menuBar = new FauxMenuBar(appState.currentMode(), std::move(now), method2);
    second->addWidget(m_menuBar);
    // With a tray, `m_noTray` stays null, which is why `showsNoTrayLine` checks it before use.
    if (!trayAvailable) {
        // Without a tray the icon it points at is not on this desktop: the strip is shown faint.
        auto *faint = new QGraphicsOpacityEffect(m_menuBar);
        faint->setOpacity(0.4);
        m_menuBar->setGraphicsEffect(faint);
        m_noTray = label(L("（当前桌面未检测到系统托盘）"), OnboardingStyle::font(11), secondaryText(this), method2, Qt::AlignLeft);
        m_noTray->setObjectName(QStringLiteral("noTrayLine"));
        second->addWidget(m_noTray);
    }
    auto *menu = new RoundedBox(6, method2);
    menu->setLook(palette().color(QPalette::Base), withAlpha(QColor(142, 142, 147), 0.25), 1);
    auto *menuRows = new QVBoxLayout(menu);
    menuRows->setContentsMargins(8, 8, 8, 8);
    menuRows->setSpacing(6);
    for (TranscriptionMode mode : allModes) {
        auto *row = new ModeRow(ModeRow::Kind::menu, mode, menu);
        menuRows->addWidget(row);
        m_rows.push_back(row);
    }
    second->addWidget(menu);
    second->addWidget(label(L("用鼠标点击菜单栏图标也可以切换模式"), OnboardingStyle::font(12), secondaryText(this), method2, Qt::AlignLeft));
    second->addStretch(1);

    cards->addWidget(method1, 1);
    cards->addWidget(method2, 1);
    column->addLayout(cards);

    QLabel *hint = label(L("请注意观察屏幕正下方的小药丸，切换模式时会显示当前模式名字"), OnboardingStyle::font(14), secondaryText(this), this);
    auto *hintRow = new QHBoxLayout;
    hintRow->setContentsMargins(24, 0, 24, 0);
    hintRow->addWidget(hint);
    column->addLayout(hintRow);

    // The warning starts empty; `refresh` below fills it and sets its visibility.
    m_warning = label(QString(), OnboardingStyle::font(14, QFont::Medium), OnboardingStyle::textShade(orange(), this), this);
    m_warning->setObjectName(QStringLiteral("modeWarning"));
    column->addWidget(m_warning);

    // Each mode change updates the rows, strip and warning, then rewrites the passed flag, so
    // switching away again after passing writes false.
    connect(&appState, &AppState::currentModeChanged, this, [this] {
        refresh();
        m_passed.assign(passes(m_appState.currentMode()));
    });
    // A chord change touches only the caps and the unset label, not the rows or the flag.
    connect(&appState, &AppState::modeHotkeySpecChanged, this, &ModeIntroStepView::refreshChord);
    refreshChord();
    refresh();
}

ModeIntroStepView::~ModeIntroStepView() = default;

std::optional<QString> ModeIntroStepView::warningText(TranscriptionMode mode)
{
    if (passes(mode))
        return std::nullopt;
    // For a rejected mode, the `%@` in the template is filled with that mode's name, looked up
    // through its `mode.` key.
    return fillFormat(L("当前模式：%@ —— 请切到「润色」"), {L(modeKey(mode))});
}

bool ModeIntroStepView::showsWarning() const
{
    return !m_warning->isHidden();
}

QString ModeIntroStepView::shownWarning() const
{
    // A hidden warning reads as empty even if its label still holds text.
    return showsWarning() ? m_warning->text() : QString();
}

bool ModeIntroStepView::showsNoTrayLine() const
{
    return m_noTray && !m_noTray->isHidden();
}

void ModeIntroStepView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system rather than from the step being shown,
    // so only the flow's own shows re-evaluate the flag.
    if (!event->spontaneous())
        m_passed.assign(passes(m_appState.currentMode()));
}

void ModeIntroStepView::refresh()
{
    const TranscriptionMode mode = m_appState.currentMode();
    for (QWidget *widget : m_rows) {
        // The cast holds because `m_rows` receives only ModeRow objects in the constructor.
        auto *row = static_cast<ModeRow *>(widget);
        row->setCurrent(row->mode() == mode);
    }
    m_menuBar->setMode(mode);
    const std::optional<QString> warning = warningText(mode);
    m_warning->setText(warning.value_or(QString()));
    // The warning is visible exactly when `warningText` returns a text for the current mode.
    m_warning->setVisible(warning.has_value());
}

void ModeIntroStepView::refreshChord()
{
    const HotkeySpec spec = m_appState.modeHotkeySpec();
    m_chord->setSpec(spec);
    // Exactly one of the caps and the unset label is visible, decided by whether the mode chord
    // has any keys.
    m_chord->setVisible(spec.keyCount() > 0);
    m_unset->setVisible(spec.keyCount() == 0);
}
