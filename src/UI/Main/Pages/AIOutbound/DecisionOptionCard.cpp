/*
 * Draws one decision option as a framed row: a round tinted symbol, the option's title and
 * optional detail, and a choose button. The card keeps its own copy of the option and passes it
 * with chosen when the button is clicked. Listeners therefore learn which option was picked
 * without tracking which card sent it. The symbol is chosen from the option id through
 * TaskDetailTexts.
 */
#include "UI/Main/Pages/AIOutbound/DecisionOptionCard.h"

#include "UI/Common/KitButton.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Common/Theme.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Paints a fixed 22 square: a faint tertiary disc with the 14 wide symbol on top. Each side gets
// an inset of (22 - 14) / 2 = 4, which is the offset used when drawing.
class OptionSymbol final : public QWidget {
public:
    OptionSymbol(const QString &symbol, QWidget *parent) : QWidget(parent), m_symbol(symbol) { setFixedSize(22, 22); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::withAlpha(Theme::tertiaryContainer(), 0.2));
        p.drawEllipse(QRectF(rect()));
        const QPixmap pixmap = SymbolIcon::pixmap(m_symbol, 14, Theme::tertiary(), devicePixelRatioF());
        p.drawPixmap(QPointF(4, 4), pixmap);
    }

private:
    QString m_symbol;
};

} // namespace

DecisionOptionCard::DecisionOptionCard(const OutboundTask::DecisionOption &option, QWidget *parent)
    : QWidget(parent)
    , m_option(option)
{
    setObjectName(QStringLiteral("decisionOption"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    auto *symbol = new OptionSymbol(iconName(), this);
    // Naming the widget after its icon, as "symbol:" followed by the icon name, lets the chosen
    // symbol be found by name.
    symbol->setObjectName(QStringLiteral("symbol:") + iconName());
    row->addWidget(symbol, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_title = Theme::label(option.title, Theme::font(13, QFont::DemiBold), Theme::onSurface(), this, true);
    texts->addWidget(m_title);
    if (option.detail) {
        m_detail = Theme::label(*option.detail, Theme::bodySm(), Theme::onSurfaceVariant(), this, true);
        texts->addWidget(m_detail);
    }
    row->addLayout(texts, 1);
    // A literal of the platform's own translation, not a key of the string tables.
    m_choose = new KitButton(KitButton::Style::filled, chooseTitle(), this);
    m_choose->setObjectName(QStringLiteral("chooseOption"));
    m_choose->setTint(Theme::secondaryContainer());
    m_choose->setFont(Theme::font(11, QFont::Medium));
    m_choose->setPadding(QMargins(10, 4, 10, 4));
    m_choose->setCornerRadius(6);
    row->addWidget(m_choose, 0, Qt::AlignTop);
    // Three "Choose" buttons side by side: each says which option it takes.
    m_choose->setAccessibleDescription(option.title);
    // Emits the member copy m_option, so the signal carries the option independent of the object
    // the constructor was given.
    connect(m_choose, &QAbstractButton::clicked, this, [this] { Q_EMIT chosen(m_option); });
}

QString DecisionOptionCard::iconName() const
{
    return iconName(m_option.id);
}

QString DecisionOptionCard::iconName(const QString &optionId)
{
    return TaskDetailTexts::optionIconName(optionId);
}

QString DecisionOptionCard::chooseTitle()
{
    return tr("Choose");
}

void DecisionOptionCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Theme::surfaceContainerLowest());
    p.setPen(QPen(Theme::withAlpha(Theme::outlineVariant(), 0.5), 1));
    // The 1 wide pen is centred on the path, so the rectangle is inset by half a pixel to keep the
    // whole border inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}
