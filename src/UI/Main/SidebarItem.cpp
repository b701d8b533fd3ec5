/*
 * Builds one sidebar row on HoverRow: an 18-pixel symbol slot, a plain-text title, a pill-shaped
 * preview badge only on the meeting row, and a trailing stretch. The row's look depends on
 * selection, so every selection change goes through restyle. restyle redraws the symbol and sets
 * the title's weight and colour. symbol and selectedColor map each page to the values restyle
 * uses.
 */
#include "UI/Main/SidebarItem.h"

#include "UI/Common/SymbolIcon.h"
#include "UI/Common/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

// The "research preview" capsule of the meeting row.
class PreviewBadge final : public QLabel {
public:
    explicit PreviewBadge(QWidget *parent)
        : QLabel(QStringLiteral("research preview"), parent)
    {
        setTextFormat(Qt::PlainText);
        setFont(Theme::font(9, QFont::DemiBold));
        Theme::setTextColor(this, Theme::primary());
        setContentsMargins(6, 1, 6, 1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    // The capsule is painted in its own scope so that its painter ends before QLabel paints the
    // text on top, because a widget takes one active painter at a time.
    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            // The quarter-pixel inset keeps the half-pixel border inside the widget, and a radius
            // of half the height makes both ends fully round.
            const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
            painter.setBrush(Theme::withAlpha(Theme::primaryContainer(), 0.18));
            painter.setPen(QPen(Theme::withAlpha(Theme::primary(), 0.30), 0.5));
            painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        }
        QLabel::paintEvent(event);
    }
};

} // namespace

SidebarItem::SidebarItem(AppPage page, bool isSelected, std::function<void()> action, QWidget *parent)
    : HoverRow(parent)
    , m_page(page)
    , m_symbol(new QLabel(this))
    , m_title(new QLabel(this))
{
    setObjectName(QStringLiteral("sidebarItem.") + AppPages::rawValue(page));
    setFillColor(Theme::surfaceContainer());
    setOpacities(0.85, 0.40);
    setCornerRadius(8);
    rowLayout()->setContentsMargins(10, 7, 10, 7);
    rowLayout()->setSpacing(8);
    m_symbol->setFixedSize(18, 18);
    m_symbol->setAlignment(Qt::AlignCenter);
    addWidget(m_symbol);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setText(AppPages::title(page));
    addWidget(m_title);
    if (page == AppPage::meeting)
        addWidget(new PreviewBadge(this), 0, Qt::AlignVCenter);
    rowLayout()->addStretch(1);
    setAccessibleName(AppPages::title(page));
    // The base setter records the state and restyle then applies the look once; restyle relies on
    // m_symbol and m_title, which exist by this point.
    HoverRow::setSelected(isSelected);
    restyle();
    connect(this, &QAbstractButton::clicked, this, [action] {
        if (action)
            action();
    });
}

void SidebarItem::setSelected(bool selected)
{
    HoverRow::setSelected(selected);
    restyle();
}

QString SidebarItem::symbol(AppPage page)
{
    switch (page) {
    case AppPage::voiceInput:
        return QStringLiteral("mic.fill");
    case AppPage::meeting:
        return QStringLiteral("captions.bubble.fill");
    case AppPage::dictionary:
        return QStringLiteral("book.closed.fill");
    case AppPage::settings:
        return QStringLiteral("gearshape.fill");
    case AppPage::translationCall:
        return QStringLiteral("phone.bubble.fill");
    case AppPage::aiOutbound:
        return QStringLiteral("phone.arrow.up.right.fill");
    }
    // Every listed page returns inside the switch, so this is reached only for a value outside the
    // enumeration.
    return {};
}

QColor SidebarItem::selectedColor(AppPage page)
{
    switch (page) {
    case AppPage::settings:
        return Theme::onSurfaceMuted();
    case AppPage::aiOutbound:
        return Theme::secondary();
    default:
        return Theme::primary();
    }
}

void SidebarItem::restyle()
{
    // Unselected rows share onSurfaceVariant; only selection brings in the page's own colour, for
    // example secondary on the aiOutbound row.
    const QColor color = isSelected() ? selectedColor(m_page) : Theme::onSurfaceVariant();
    m_symbol->setPixmap(SymbolIcon::pixmap(symbol(m_page), 14, color, devicePixelRatioF()));
    m_title->setFont(Theme::font(13, isSelected() ? QFont::DemiBold : QFont::Medium));
    Theme::setTextColor(m_title, color);
}
