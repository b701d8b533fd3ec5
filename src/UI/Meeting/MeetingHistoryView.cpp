#include "UI/Meeting/MeetingHistoryView.h"

#include "Core/MeetingCoordinator.h"
#include "Models/MeetingDocument.h"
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
    auto *detail = Theme::label(L("meeting.history.empty.detail"), Theme::font(11), Theme::withAlpha(Theme::onSurfaceMuted(), 0.7),
                                m_empty, true);
    detail->setAlignment(Qt::AlignHCenter);
    empty->addWidget(detail);
    empty->addStretch(1);
    m_stack->addWidget(m_empty);

    m_scroll = new QScrollArea(content);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *listWidget = new QWidget(m_scroll);
    listWidget->setAutoFillBackground(false);
    m_list = new QVBoxLayout(listWidget);
    m_list->setContentsMargins(16, 12, 16, 12);
    m_list->setSpacing(6);
    m_list->addStretch(1);
    m_scroll->setWidget(listWidget);
    m_stack->addWidget(m_scroll);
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

QList<HistoryRow *> MeetingHistoryView::rows() const
{
    QList<HistoryRow *> result;
    for (const QPointer<HistoryRow> &row : m_rows)
        if (row)
            result << row.data();
    return result;
}

void MeetingHistoryView::scheduleSync()
{
    m_sync.request();
}

void MeetingHistoryView::syncRows()
{
    const QList<MeetingDocument *> history = m_coordinator ? m_coordinator->history() : QList<MeetingDocument *>();
    m_subtitle->setText(MeetingPresentation::historySubtitle(history.size()));

    // Rows are keyed by their meeting: a meeting still listed keeps its row.
    QHash<MeetingDocument *, QPointer<HistoryRow>> byMeeting;
    for (const QPointer<HistoryRow> &row : std::as_const(m_rows))
        if (row && row->meeting())
            byMeeting.insert(row->meeting(), row);
    QList<QPointer<HistoryRow>> rows;
    for (MeetingDocument *meeting : history) {
        QPointer<HistoryRow> row = byMeeting.take(meeting);
        if (!row) {
            QPointer<MeetingDocument> weak(meeting);
            row = new HistoryRow(meeting, [this, weak] { tap(weak); }, m_scroll->widget());
        }
        rows << row;
    }
    for (const QPointer<HistoryRow> &row : std::as_const(m_rows)) {
        if (row && !rows.contains(row)) {
            m_list->removeWidget(row);
            row->hide();
            row->deleteLater();
        }
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        m_list->removeWidget(rows.at(i));
        m_list->insertWidget(int(i), rows.at(i));
        rows.at(i)->show();
    }
    m_rows = rows;
    // Up and Down move between the rows, and Tab visits them in the order shown, whenever each
    // row was made.
    if (!m_rowKeys)
        m_rowKeys = new ArrowKeys(ArrowKeys::Kind::rows, this);
    QList<QWidget *> members;
    for (const QPointer<HistoryRow> &row : std::as_const(m_rows))
        members << row.data();
    m_rowKeys->setMembers(members);
    m_stack->setCurrentWidget(history.isEmpty() ? m_empty : static_cast<QWidget *>(m_scroll));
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
