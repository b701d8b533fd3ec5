#include "UI/Meeting/MeetingHistoryView.h"

#include "Core/MeetingCoordinator.h"
#include "Models/MeetingDocument.h"
#include "UI/Common/LazyColumn.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Common/Theme.h"
#include "UI/Common/ArrowKeys.h"
#include "UI/Meeting/HistoryRow.h"
#include "UI/Meeting/MeetingPresentation.h"
#include "UI/Meeting/MeetingWidgets.h"
#include "Utilities/L10n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QtMath>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The corner radius of the sheet card the history lies on.
constexpr qreal kCardCornerRadius = 12;
} // namespace

MeetingHistoryView::MeetingHistoryView(MeetingCoordinator *coordinator, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
    , m_coordinator(coordinator)
    , m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("meetingHistoryView"));
    setMinimumSize(preferredSize());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(24, 16, 24, 16);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(Theme::label(L("meeting.history.title"), Theme::font(16, QFont::DemiBold), Theme::onSurface(), this));
    m_subtitle = Theme::label(QString(), Theme::font(11), Theme::onSurfaceMuted(), this);
    m_subtitle->setObjectName(QStringLiteral("historySubtitle"));
    titles->addWidget(m_subtitle);
    header->addLayout(titles);
    header->addStretch(1);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("historyClose"));
    close->setAutoRaise(true);
    close->setIcon(QIcon(SymbolIcon::pixmap(QStringLiteral("xmark.circle.fill"), 18, Theme::System::secondaryLabel(), 2.0)));
    close->setIconSize(QSize(18, 18));
    close->setAccessibleName(L("meeting.history.close"));
    close->setCursor(Qt::PointingHandCursor);
    m_close = close;
    header->addWidget(close);
    column->addLayout(header);

    auto *divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette line = divider->palette();
    line.setColor(QPalette::Window, Theme::withAlpha(Theme::System::separator(), 0.4));
    divider->setPalette(line);
    column->addWidget(divider);

    auto *content = new QWidget(this);
    m_stack = new QStackedLayout(content);
    m_empty = new QWidget(content);
    m_empty->setObjectName(QStringLiteral("historyEmptyState"));
    auto *empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(24, 24, 24, 24);
    empty->setSpacing(12);
    empty->addStretch(1);
    empty->addWidget(new SymbolView(QStringLiteral("clock.arrow.circlepath"), 32, Theme::withAlpha(Theme::onSurfaceMuted(), 0.6), m_empty),
                     0, Qt::AlignHCenter);
    auto *emptyTitle = Theme::label(L("meeting.history.empty"), Theme::bodySm(), Theme::onSurfaceMuted(), m_empty, true);
    emptyTitle->setAlignment(Qt::AlignHCenter);
    empty->addWidget(emptyTitle);
    auto *detail = Theme::label(L("meeting.history.empty.detail"), Theme::font(11), Theme::onSurfaceMuted(),
                                m_empty, true);
    detail->setAlignment(Qt::AlignHCenter);
    empty->addWidget(detail);
    empty->addStretch(1);
    m_stack->addWidget(m_empty);

    m_scroll = new QScrollArea(content);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows are the Tab stops; the area itself would be a stop that says nothing.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *listWidget = new QWidget(m_scroll);
    listWidget->setAutoFillBackground(false);
    auto *list = new QVBoxLayout(listWidget);
    list->setContentsMargins(16, 12, 16, 12);
    list->setSpacing(0);
    m_column = new LazyColumn(listWidget);
    m_column->setObjectName(QStringLiteral("historyRows"));
    m_column->setSpacing(6);
    m_column->setRowBuilder([this](const QUuid &rowKey, QWidget *parent) { return buildRow(rowKey, parent); });
    // Every row has the same height (one line of title, one of details): rows never built count
    // with it exactly, so nothing moves as they are built.
    m_column->setRowMeasurer([this](const QUuid &, int width) { return rowHeight(width); });
    // Up and Down move between the rows built near the view; a move scrolls its row into view,
    // which builds the next ones, so the arrows walk the whole list.
    m_rowKeys = new ArrowKeys(ArrowKeys::Kind::rows, this);
    connect(m_column, &LazyColumn::laidOut, this, &MeetingHistoryView::updateRowKeys);
    list->addWidget(m_column);
    list->addStretch(1);
    m_scroll->setWidget(listWidget);
    // The scroll area fills its content widget again when it takes it: the list lies on the
    // sheet's own rounded fill, which only this view paints.
    listWidget->setAutoFillBackground(false);
    // The list and its scroll bar stop above the card's rounded bottom corners, so nothing of
    // theirs squares them off, whatever the rows or the style paint.
    m_listPage = new QWidget(content);
    auto *listPage = new QVBoxLayout(m_listPage);
    listPage->setContentsMargins(0, 0, 0, qCeil(kCardCornerRadius));
    listPage->setSpacing(0);
    m_scroll->setParent(m_listPage);
    listPage->addWidget(m_scroll);
    m_stack->addWidget(m_listPage);
    column->addWidget(content, 1);

    connect(close, &QAbstractButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    if (coordinator)
        connect(coordinator, &MeetingCoordinator::historyChanged, this, &MeetingHistoryView::scheduleSync);
    syncRows();
}

bool MeetingHistoryView::showsEmptyState() const
{
    return m_stack->currentWidget() == m_empty;
}

void MeetingHistoryView::updateRowKeys()
{
    // Tab visits the rows in the order shown too, whenever each was built.
    m_rowKeys->setMembers(m_column->builtRows());
}

QList<HistoryRow *> MeetingHistoryView::rows() const
{
    QList<HistoryRow *> result;
    for (QWidget *row : m_column->builtRows())
        if (auto *historyRow = qobject_cast<HistoryRow *>(row))
            result << historyRow;
    return result;
}

bool MeetingHistoryView::scrollToMeeting(const MeetingDocument *meeting)
{
    const QUuid key = m_keyOfMeeting.value(meeting);
    if (key.isNull() || m_column->indexOf(key) < 0 || showsEmptyState())
        return false;
    m_scroll->widget()->layout()->activate();
    const QRect rect = m_column->rowRect(key);
    const QPoint top = m_column->mapTo(m_scroll->widget(), rect.topLeft());
    m_scroll->ensureVisible(top.x(), top.y() + rect.height() / 2, 0, rect.height() / 2 + 12);
    m_column->layoutNow();
    return true;
}

void MeetingHistoryView::scheduleSync()
{
    m_sync.request();
}

QWidget *MeetingHistoryView::buildRow(const QUuid &rowKey, QWidget *parent)
{
    QPointer<MeetingDocument> meeting = m_meetingOfKey.value(rowKey);
    if (!meeting)
        return nullptr;
    return new HistoryRow(meeting, [this, meeting] { tap(meeting); }, parent);
}

int MeetingHistoryView::rowHeight(int width) const
{
    const auto known = m_rowHeights.constFind(width);
    if (known != m_rowHeights.cend())
        return *known;
    MeetingDocument meeting(QStringLiteral("en"));
    meeting.setTitle(QStringLiteral("M"));
    HistoryRow sample(&meeting, {});
    sample.ensurePolished();
    const int height = sample.hasHeightForWidth() ? sample.heightForWidth(width) : sample.sizeHint().height();
    m_rowHeights.insert(width, height);
    return height;
}

void MeetingHistoryView::syncRows()
{
    const QList<MeetingDocument *> history = m_coordinator ? m_coordinator->history() : QList<MeetingDocument *>();
    m_subtitle->setText(MeetingPresentation::historySubtitle(history.size()));

    // Rows are keyed by their meeting: a meeting still listed keeps its row.
    QHash<const MeetingDocument *, QUuid> keyOfMeeting;
    QHash<QUuid, QPointer<MeetingDocument>> meetingOfKey;
    QList<QUuid> keys;
    keys.reserve(history.size());
    for (MeetingDocument *meeting : history) {
        QUuid key = m_keyOfMeeting.value(meeting);
        // A key stays with its object only while that object lives (an address may be reused).
        if (key.isNull() || m_meetingOfKey.value(key) != meeting || keyOfMeeting.contains(meeting))
            key = keyOfMeeting.contains(meeting) ? QUuid() : QUuid::createUuid();
        if (key.isNull())
            continue; // listed twice: one row
        keyOfMeeting.insert(meeting, key);
        meetingOfKey.insert(key, meeting);
        keys << key;
    }
    m_keyOfMeeting = keyOfMeeting;
    m_meetingOfKey = meetingOfKey;
    m_column->setKeys(keys);
    updateRowKeys();
    m_stack->setCurrentWidget(history.isEmpty() ? m_empty : m_listPage);
}

void MeetingHistoryView::tap(QPointer<MeetingDocument> meeting)
{
    // Reopen, then close the sheet. A meeting gone meanwhile (the history was reloaded) or a
    // coordinator that is not idle only closes the sheet.
    if (m_coordinator && meeting)
        m_coordinator->openForReview(meeting);
    if (m_onClose)
        m_onClose();
}

void MeetingHistoryView::paintEvent(QPaintEvent *)
{
    // Inside the sheet card's border and rounded corners, which stay the card's.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::surface());
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kCardCornerRadius - 1, kCardCornerRadius - 1);
}
