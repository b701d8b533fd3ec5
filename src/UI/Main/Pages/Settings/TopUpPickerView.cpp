/*
 * Builds the top-up picker: a header with icon, title and close button, a divider, then a body
 * with a title, one TopUpPackRow per pack, two notes and a full-width purchase button. m_selected
 * holds the chosen product id. A row's click and the public select() both go through select(),
 * which checks only the matching row and emits selectedChanged when the id changes. Purchase calls
 * the choose callback with m_selected and then the dismiss callback; close calls only dismiss.
 * When the view is a window, it paints its own background and starts a system move on a left
 * press.
 */
#include "UI/Main/Pages/Settings/TopUpPickerView.h"

#include "UI/Common/ArrowKeys.h"
#include "UI/Common/KitButton.h"
#include "UI/Common/SoftDivider.h"
#include "UI/Common/SurfaceStyle.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Main/Pages/Settings/TopUpPackRow.h"
#include "Utilities/L10n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Plain-text label coloured via the palette; unlike the row's helper, it keeps normal mouse
// handling.
QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QLabel *symbolLabel(const QString &symbol, int size, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Reads the parent's device pixel ratio, so parent must not be null.
    label->setPixmap(SymbolIcon::pixmap(symbol, size, color, parent->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

} // namespace

TopUpPickerView::TopUpPickerView(std::function<void(const QString &)> onChoose, std::function<void()> onDismiss,
                                 QString selected, const QList<TopUpPack> &packs, QWidget *parent)
    : QWidget(parent)
    , m_onChoose(std::move(onChoose))
    , m_onDismiss(std::move(onDismiss))
    , m_selected(std::move(selected))
{
    setObjectName(QStringLiteral("TopUpPickerView"));
    // Fixed to fixedWidth × fixedHeight (420 × 460); the body's stretch takes up whatever height
    // the content leaves.
    setFixedSize(fixedWidth, fixedHeight);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(new SoftDivider(SurfaceStyle::withAlpha(SurfaceStyle::separator(this), 0.4), this));

    auto *body = new QVBoxLayout;
    body->setContentsMargins(22, 18, 22, 22);
    body->setSpacing(16);
    auto *title = plainLabel(L("topup.meeting.title"), SurfaceStyle::font(16, QFont::DemiBold), SurfaceStyle::primaryText(this), this);
    title->setObjectName(QStringLiteral("topUpMeetingTitle"));
    body->addWidget(title);

    auto *list = new QVBoxLayout;
    list->setSpacing(10);
    for (const TopUpPack &pack : packs) {
        auto *row = new TopUpPackRow(pack, this);
        // Only the row whose id equals the starting selection is checked. If none matches, no row
        // starts checked, yet m_selected still holds that id.
        row->setChecked(pack.productId == m_selected);
        // The id is copied so the lambda does not refer to the loop's pack reference.
        const QString id = pack.productId;
        connect(row, &QAbstractButton::clicked, this, [this, id] { select(id); });
        list->addWidget(row);
        m_rows << row;
    }
    body->addLayout(list);
    // The packs are a choice of one: the arrows move it from pack to pack.
    (new ArrowKeys(ArrowKeys::Kind::choice, this))->setMembers(m_rows);

    auto *notes = new QVBoxLayout;
    notes->setSpacing(4);
    notes->setContentsMargins(0, 4, 0, 0);
    // Each note is a check symbol followed by its localised text, which takes the row's spare
    // width.
    for (const char *key : {"topup.note.never_expires", "topup.note.priority"}) {
        auto *note = new QHBoxLayout;
        note->setSpacing(6);
        note->addWidget(symbolLabel(QStringLiteral("checkmark.circle.fill"), 11, SurfaceStyle::talwenGreen(), this));
        auto *text = plainLabel(L(key), SurfaceStyle::font(11), SurfaceStyle::secondaryText(this), this);
        text->setObjectName(QStringLiteral("topUpNote"));
        note->addWidget(text, 1);
        notes->addLayout(note);
    }
    body->addLayout(notes);
    body->addStretch(1);

    m_purchase = new KitButton(KitButton::Style::filled, L("topup.purchase"), this);
    m_purchase->setObjectName(QStringLiteral("topUpPurchase"));
    m_purchase->setTint(SurfaceStyle::talwenGreen());
    m_purchase->setTextColor(Qt::white);
    m_purchase->setFont(SurfaceStyle::font(14, QFont::DemiBold));
    m_purchase->setPadding(QMargins(14, 11, 14, 11));
    m_purchase->setCornerRadius(10);
    m_purchase->setFillsWidth(true);
    connect(m_purchase, &QAbstractButton::clicked, this, [this] {
        // Copies first: the dismissal takes this view away.
        const std::function<void(const QString &)> choose = m_onChoose;
        const std::function<void()> dismiss = m_onDismiss;
        const QString productId = m_selected;
        // Either callback may be empty, so each is tested before it is called.
        if (choose)
            choose(productId);
        if (dismiss)
            dismiss();
    });
    body->addWidget(m_purchase);
    column->addLayout(body, 1);
}

QWidget *TopUpPickerView::buildHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("topUpHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(18, 12, 18, 12);
    row->setSpacing(10);
    row->addWidget(symbolLabel(QStringLiteral("plus.app.fill"), 16, SurfaceStyle::talwenGreen(), header));
    auto *title = plainLabel(L("topup.title"), SurfaceStyle::font(15, QFont::DemiBold), SurfaceStyle::primaryText(this), header);
    title->setObjectName(QStringLiteral("topUpTitle"));
    row->addWidget(title);
    row->addStretch(1);
    // Icon-only borderless button; with no text, its accessible name carries its meaning.
    m_close = new KitButton(KitButton::Style::borderless, QString(), header);
    m_close->setObjectName(QStringLiteral("topUpClose"));
    m_close->setSymbol(QStringLiteral("xmark.circle.fill"), 16);
    m_close->setTextColor(SurfaceStyle::secondaryText(this));
    m_close->setPadding(QMargins(0, 0, 0, 0));
    m_close->setAccessibleName(QStringLiteral("Close"));
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        // Copied before the call, as for purchase, since dismissing may take this view away.
        const std::function<void()> dismiss = m_onDismiss;
        if (dismiss)
            dismiss();
    });
    row->addWidget(m_close);
    return header;
}

// A row's press checks only itself, because the rows are not grouped, so every row is set here. An
// id that matches no row leaves all rows unchecked, but it is still stored and emitted.
void TopUpPickerView::select(const QString &productId)
{
    for (TopUpPackRow *row : m_rows)
        row->setChecked(row->pack().productId == productId);
    if (m_selected == productId)
        return;
    m_selected = productId;
    // Emitted only on a real change: pressing the pack that is already selected emits nothing.
    Q_EMIT selectedChanged(productId);
}

void TopUpPickerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The whole rect is filled with the window background each paint.
    painter.fillRect(rect(), SurfaceStyle::windowBackground(this));
}

void TopUpPickerView::mousePressEvent(QMouseEvent *event)
{
    // The window moves by its whole background, not only by the frame's title bar.
    if (event->button() == Qt::LeftButton && isWindow() && windowHandle() && windowHandle()->startSystemMove()) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}
