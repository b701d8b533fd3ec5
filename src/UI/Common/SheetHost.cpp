#include "UI/Common/SheetHost.h"

#include "UI/Common/ButtonKeys.h"
#include "UI/Common/CardShadowEffect.h"
#include "UI/Common/KitButton.h"
#include "UI/Common/Overlay.h"
#include "UI/Common/Theme.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

constexpr qreal cardRadius = 12;

// The white card a sheet sits on.
class SheetCard final : public QWidget {
public:
    explicit SheetCard(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("sheetCard"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        setGraphicsEffect(new CardShadowEffect(cardRadius, QColor(0, 0, 0, 60), 18, QPointF(0, 6), this));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::withAlpha(Theme::outlineVariant(), 0.6), 1));
        painter.setBrush(Theme::surfaceContainerLowest());
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cardRadius, cardRadius);
    }
};

const char *const alertProperty = "sheetIsAlert";

// What lies under a sheet is dimmed by this veil: the window under the first sheet, and a sheet
// under a sheet or alert presented over it.
const QColor scrimColour(0, 0, 0, 56);

// The veil between a sheet and the sheet presented over it; it swallows clicks as the host does.
class Scrim final : public QWidget {
public:
    explicit Scrim(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("sheetScrim"));
        Overlay::markCovering(this);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), scrimColour); }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
};

QString sheetTitle(const QWidget *sheet)
{
    if (!sheet->accessibleName().isEmpty())
        return sheet->accessibleName();
    if (!sheet->windowTitle().isEmpty())
        return sheet->windowTitle();
    for (const QLabel *label : sheet->findChildren<QLabel *>()) {
        if (!label->isHidden() && !label->text().trimmed().isEmpty())
            return label->text().simplified();
    }
    return {};
}

class CardInterface final : public QAccessibleWidget {
public:
    explicit CardInterface(QWidget *card) : QAccessibleWidget(card, QAccessible::Dialog) {}

    QAccessible::Role role() const override
    {
        return sheet() && sheet()->property(alertProperty).toBool() ? QAccessible::AlertMessage : QAccessible::Dialog;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.modal = true;
        return state;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && sheet())
            return sheetTitle(sheet());
        return QAccessibleWidget::text(t);
    }

private:
    QWidget *sheet() const
    {
        const QList<QWidget *> children = widget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        return children.isEmpty() ? nullptr : children.first();
    }
};

QAccessibleInterface *cardFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("QWidget") && object && object->objectName() == QLatin1String("sheetCard")
        && qobject_cast<SheetHost *>(object->parent()))
        return new CardInterface(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

SheetHost::SheetHost(QWidget *window)
    : QWidget(window)
{
    // Over the window's content, dimming it; a sheet presented over another one covers it.
    Overlay::markCovering(this);
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(cardFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("sheetHost"));
    setFocusPolicy(Qt::StrongFocus);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { keepFocusInside(now); });
    window->installEventFilter(this);
    setGeometry(window->rect());
    hide();
    // Escape reaches the host from anywhere in the window while a sheet shows.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &SheetHost::dismissTop);
}

SheetHost::~SheetHost()
{
    // The cards and their sheets are deleted after this body, as children: their destroyed
    // signals must not reach the entries, which are gone by then.
    for (const Entry &entry : m_entries)
        if (entry.sheet)
            entry.sheet->disconnect(this);
    m_entries.clear();
}

SheetHost *SheetHost::of(const QWidget *widget)
{
    if (!widget)
        return nullptr;
    const QWidget *window = widget->window();
    return window->findChild<SheetHost *>(QString(), Qt::FindDirectChildrenOnly) ?: window->findChild<SheetHost *>();
}

QSize SheetHost::clampedSize(QSize wanted, QSize available)
{
    const QSize room = (available - QSize(2 * windowMargin, 2 * windowMargin)).expandedTo(QSize(1, 1));
    return wanted.boundedTo(room).expandedTo(QSize(1, 1));
}

void SheetHost::present(QWidget *sheet, QSize size, std::function<void()> onDismissRequest)
{
    auto *card = new SheetCard(this);
    sheet->setParent(card);
    card->layout()->addWidget(sheet);
    // A sheet whose content grows or shrinks while it shows (an error line, a countdown) asks its
    // card to lay out again: the card follows, so nothing inside is squeezed.
    card->installEventFilter(this);
    QWidget *focusBefore = QApplication::focusWidget();
    if (focusBefore && focusBefore->window() != window())
        focusBefore = nullptr;
    // A sheet over a sheet dims the one below, as the host dims the window under the first.
    QWidget *scrim = nullptr;
    if (!m_entries.empty()) {
        scrim = new Scrim(this);
        scrim->setGeometry(rect());
        scrim->show();
        scrim->raise();
    }
    m_entries.push_back(Entry{sheet, card, scrim, size, std::move(onDismissRequest), focusBefore});
    connect(sheet, &QObject::destroyed, this, [this, card] {
        // A sheet deleted by its owner takes its entry along.
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->card == card) {
                if (it->scrim)
                    it->scrim->deleteLater();
                m_entries.erase(it);
                card->deleteLater();
                break;
            }
        }
        updateVisibility();
    });
    Overlay::markCovering(card);
    card->show();
    updateVisibility();
    layoutCards();
    card->raise();
    // Opened from the keyboard, the sheet's first control takes the focus (and shows its ring);
    // opened by the pointer or by the program, the sheet itself does, so no control looks chosen.
    if (ButtonKeys::lastInputWasKeyboard())
        focusTop(this);
    else
        card->setFocus(Qt::OtherFocusReason);
    Q_EMIT sheetPresented(sheet);
}

void SheetHost::close(QWidget *sheet)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->sheet != sheet)
            continue;
        QPointer<QWidget> card = it->card;
        if (it->scrim) {
            it->scrim->hide();
            it->scrim->deleteLater();
        }
        const bool wasTop = std::next(it) == m_entries.end();
        QPointer<QWidget> focusBefore = it->focusBefore;
        m_entries.erase(it);
        if (sheet)
            sheet->disconnect(this);
        if (card) {
            card->hide();
            card->deleteLater();
        }
        updateVisibility();
        if (wasTop) {
            // Back to where the focus was: the sheet below, or the control that opened this one.
            if (focusBefore && focusBefore->isVisible() && focusBefore->isEnabled())
                focusBefore->setFocus(Qt::OtherFocusReason);
            else if (!m_entries.empty())
                focusTop(this);
        }
        Q_EMIT sheetClosed(sheet);
        return;
    }
}

bool SheetHost::isPresenting(const QWidget *sheet) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [sheet](const Entry &e) { return e.sheet == sheet; });
}

QList<QWidget *> SheetHost::sheets() const
{
    QList<QWidget *> result;
    for (const Entry &entry : m_entries)
        if (entry.sheet)
            result << entry.sheet.data();
    return result;
}

QWidget *SheetHost::topSheet() const
{
    return m_entries.empty() ? nullptr : m_entries.back().sheet.data();
}

QWidget *SheetHost::cardOf(const QWidget *sheet) const
{
    for (const Entry &entry : m_entries)
        if (entry.sheet == sheet)
            return entry.card;
    return nullptr;
}

void SheetHost::updateVisibility()
{
    // The lowest sheet has no veil of its own (the host dims the window under it), also when the
    // sheets below it have closed first.
    if (!m_entries.empty() && m_entries.front().scrim) {
        m_entries.front().scrim->hide();
        m_entries.front().scrim->deleteLater();
        m_entries.front().scrim = nullptr;
    }
    const bool any = !m_entries.empty();
    // isHidden, not isVisible: the window itself may not be on screen yet.
    if (any && isHidden()) {
        setGeometry(parentWidget()->rect());
        show();
        raise();
    } else if (!any && !isHidden()) {
        hide();
    }
    update();
}

void SheetHost::layoutCards()
{
    for (const Entry &entry : m_entries) {
        if (!entry.card || !entry.sheet)
            continue;
        QSize wanted = entry.size;
        const QSize hint = entry.sheet->sizeHint();
        if (wanted.width() <= 0)
            wanted.setWidth(hint.width());
        if (wanted.height() <= 0)
            wanted.setHeight(entry.sheet->hasHeightForWidth() ? entry.sheet->heightForWidth(wanted.width()) : hint.height());
        const QSize size = clampedSize(wanted, this->size());
        entry.card->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    }
}

void SheetHost::focusTop(QWidget *fallback)
{
    if (m_entries.empty() || !m_entries.back().card)
        return;
    QWidget *card = m_entries.back().card;
    QWidget *sheet = m_entries.back().sheet;
    // A control the sheet chose (a field it focused) first, else its first control.
    QWidget *chosen = sheet ? sheet->focusWidget() : nullptr;
    if (!chosen || !ButtonKeys::takesTab(chosen, card)) {
        const QList<QWidget *> stops = ButtonKeys::tabStops(card);
        chosen = stops.isEmpty() ? fallback : stops.first();
    }
    if (chosen)
        chosen->setFocus(Qt::TabFocusReason);
}

void SheetHost::keepFocusInside(QWidget *now)
{
    if (m_entries.empty() || !now || now->window() != window() || !m_entries.back().card)
        return;
    QWidget *card = m_entries.back().card;
    if (now == this || now == card || card->isAncestorOf(now) || !isVisible())
        return;
    // The focus went behind the scrim (a click, a shortcut, a page's own setFocus): bring it back.
    focusTop(this);
}

bool SheetHost::focusNextPrevChild(bool next)
{
    if (m_entries.empty() || !m_entries.back().card)
        return QWidget::focusNextPrevChild(next);
    const QList<QWidget *> stops = ButtonKeys::tabStops(m_entries.back().card);
    if (stops.isEmpty())
        return true;
    const qsizetype at = stops.indexOf(QApplication::focusWidget());
    const qsizetype count = stops.size();
    const qsizetype to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    stops.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void SheetHost::dismissTop()
{
    if (m_entries.empty())
        return;
    Entry &top = m_entries.back();
    if (top.onDismissRequest) {
        const std::function<void()> request = top.onDismissRequest;
        request();
    } else {
        close(top.sheet);
    }
}

bool SheetHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        for (const Entry &entry : m_entries)
            if (entry.scrim)
                entry.scrim->setGeometry(rect());
        layoutCards();
    }
    if (event->type() == QEvent::LayoutRequest && !m_entries.empty())
        layoutCards(); // the window's or a card's: a sheet's size hint may have changed
    return QWidget::eventFilter(watched, event);
}

void SheetHost::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), scrimColour);
}

void SheetHost::mousePressEvent(QMouseEvent *event)
{
    // The scrim takes the click and nothing happens: sheets close through their own controls.
    event->accept();
}

void SheetHost::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        dismissTop();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QWidget *SheetHost::alert(const QString &title, const QString &message, const QList<AlertButton> &buttons)
{
    auto *alert = new QWidget;
    alert->setObjectName(QStringLiteral("alert"));
    alert->setProperty(alertProperty, true);
    alert->setAccessibleName(title);
    auto *column = new QVBoxLayout(alert);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(8);
    auto *titleLabel = Theme::label(title, Theme::font(14, QFont::DemiBold), Theme::onSurface(), alert, true);
    titleLabel->setAlignment(Qt::AlignHCenter);
    column->addWidget(titleLabel);
    if (!message.isEmpty()) {
        auto *messageLabel = Theme::label(message, Theme::font(12), Theme::onSurfaceVariant(), alert, true);
        messageLabel->setAlignment(Qt::AlignHCenter);
        column->addWidget(messageLabel);
    }
    column->addSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    QPointer<QWidget> guard(alert);
    std::function<void()> cancel;
    for (const AlertButton &spec : buttons) {
        const bool prominent = spec.role == AlertButton::Role::primary || spec.role == AlertButton::Role::destructive;
        auto *button = new KitButton(prominent ? KitButton::Style::filled : KitButton::Style::outlined, spec.text, alert);
        button->setFillsWidth(true);
        button->setFont(Theme::font(12, QFont::Medium));
        if (spec.role == AlertButton::Role::destructive)
            button->setTint(Theme::error());
        else if (!prominent)
            button->setTint(Theme::outline());
        if (!prominent)
            button->setTextColor(Theme::onSurface());
        const std::function<void()> action = spec.action;
        auto run = [this, guard, action] {
            if (guard)
                close(guard);
            if (action)
                action();
        };
        connect(button, &QAbstractButton::clicked, this, run);
        if (spec.role == AlertButton::Role::cancel)
            cancel = run;
        row->addWidget(button);
    }
    column->addLayout(row);
    present(alert, QSize(300, 0), cancel ? cancel : std::function<void()>([] {}));
    return alert;
}

void SheetHost::syncBindings()
{
    // A flag cleared from inside a sheet's reaction may re-enter: finish this pass, then rerun.
    if (m_syncing) {
        m_syncAgain = true;
        return;
    }
    m_syncing = true;
    do {
        m_syncAgain = false;
        // Close what is no longer requested, or rebuild on a changed key.
        for (BoundSheet &bound : m_bindings) {
            if (!bound.sheet)
                continue;
            const bool requested = bound.binding.isRequested();
            const QString key = bound.binding.key ? bound.binding.key() : QString();
            if (!requested || key != bound.key) {
                QPointer<QWidget> sheet = bound.sheet;
                bound.sheet = nullptr;
                close(sheet);
                if (requested) {
                    m_syncAgain = true;
                }
            }
        }
        // One bound sheet at a time: the first requested one, in binding order.
        const bool anyShown = std::any_of(m_bindings.begin(), m_bindings.end(), [](const BoundSheet &b) { return !b.sheet.isNull(); });
        if (!anyShown) {
            for (BoundSheet &bound : m_bindings) {
                if (!bound.binding.isRequested())
                    continue;
                bound.key = bound.binding.key ? bound.binding.key() : QString();
                QWidget *sheet = bound.binding.build();
                bound.sheet = sheet;
                const std::function<void()> clear = bound.binding.clear;
                present(sheet, bound.binding.size, clear);
                break;
            }
        }
    } while (m_syncAgain);
    m_syncing = false;
}
