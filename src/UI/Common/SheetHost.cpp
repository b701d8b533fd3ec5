#include "UI/Common/SheetHost.h"

#include "UI/Common/CardShadowEffect.h"
#include "UI/Common/KitButton.h"
#include "UI/Common/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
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

} // namespace

SheetHost::SheetHost(QWidget *window)
    : QWidget(window)
{
    setObjectName(QStringLiteral("sheetHost"));
    setFocusPolicy(Qt::StrongFocus);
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
    m_entries.push_back(Entry{sheet, card, size, std::move(onDismissRequest)});
    connect(sheet, &QObject::destroyed, this, [this, card] {
        // A sheet deleted by its owner takes its entry along.
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->card == card) {
                m_entries.erase(it);
                card->deleteLater();
                break;
            }
        }
        updateVisibility();
    });
    card->show();
    updateVisibility();
    layoutCards();
    card->raise();
    if (QWidget *focus = sheet->focusWidget() ? sheet->focusWidget() : nullptr)
        focus->setFocus();
    else
        setFocus();
    Q_EMIT sheetPresented(sheet);
}

void SheetHost::close(QWidget *sheet)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->sheet != sheet)
            continue;
        QPointer<QWidget> card = it->card;
        m_entries.erase(it);
        if (sheet)
            sheet->disconnect(this);
        if (card) {
            card->hide();
            card->deleteLater();
        }
        updateVisibility();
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
        layoutCards();
    }
    if (event->type() == QEvent::LayoutRequest && !m_entries.empty())
        layoutCards(); // the window's or a card's: a sheet's size hint may have changed
    return QWidget::eventFilter(watched, event);
}

void SheetHost::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 56));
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
