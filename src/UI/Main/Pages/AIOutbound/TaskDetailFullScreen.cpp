/*
 * Lays out the task detail as a two-page stack: a blank page, and a content page with a header
 * bar, a scroll area and a footer bar split by soft dividers. setTask stores the snapshot and the
 * clock's time, passes them to the title block, the body and the footer actions, and then shows
 * the content page. An empty optional shows the blank page and leaves those widgets as they were.
 * The scroll area holds a CentredColumn, which caps the inner column at 880 wide and centres it.
 * The back control and Escape both call the model's close.
 */
#include "UI/Main/Pages/AIOutbound/TaskDetailFullScreen.h"

#include "UI/Common/SoftDivider.h"
#include "UI/Common/KitButton.h"
#include "UI/Common/Theme.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailBody.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailFooter.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailModel.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailTitleBlock.h"
#include "Utilities/L10n.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A plain QWidget paints its palette's Window colour only with autoFillBackground set, so both
// bars get a solid surface colour.
QWidget *bar(QWidget *parent)
{
    auto *widget = new QWidget(parent);
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Theme::surfaceContainerLow());
    widget->setPalette(palette);
    return widget;
}

// The scrolled content: one column at most 880 wide, centred in the width there is, as tall as its
// content needs at that width.
class CentredColumn final : public QWidget {
public:
    static constexpr int kMaxWidth = 880;

    explicit CentredColumn(QWidget *column) : m_column(column)
    {
        // The column becomes this widget's child and is deleted with it.
        m_column->setParent(this);
        // A widget given a parent stays hidden until told otherwise.
        m_column->show();
        // With height-for-width set, a resizable scroll area asks for the height that fits its
        // viewport's width.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QSize sizeHint() const override
    {
        // The width is the column's own wish, capped at 880: a column that wants 1000 gets 880 and
        // the height it needs at 880.
        const int width = std::min(kMaxWidth, m_column->sizeHint().width());
        return {width, heightForWidth(width)};
    }
    // A zero minimum height lets the viewport be shorter than the content, which then scrolls.
    QSize minimumSizeHint() const override { return {m_column->minimumSizeHint().width(), 0}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int columnWidth = std::min(width, kMaxWidth);
        // A column without height-for-width gives its preferred height at any width.
        return m_column->hasHeightForWidth() ? m_column->heightForWidth(columnWidth) : m_column->sizeHint().height();
    }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }
    bool event(QEvent *event) override
    {
        // The column's content changed its size: the scroll area measures again.
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            place();
        }
        return QWidget::event(event);
    }

private:
    void place()
    {
        const int width = std::min(this->width(), kMaxWidth);
        // The leftover width is split evenly: at 1200 wide the column is 880 wide at x 160. The
        // height is at least this widget's own, so short content still fills the viewport.
        m_column->setGeometry((this->width() - width) / 2, 0, width, std::max(height(), heightForWidth(width)));
    }

    QWidget *m_column;
};

} // namespace

TaskDetailFullScreen::TaskDetailFullScreen(TaskDetailModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("taskDetail"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::background());
    setPalette(palette);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);
    // The blank page is added first and is the one shown until a task arrives.
    m_blank = new QWidget(m_stack);
    m_blank->setObjectName(QStringLiteral("taskDetailEmpty"));
    m_stack->addWidget(m_blank);
    m_content = new QWidget(m_stack);
    m_stack->addWidget(m_content);

    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QWidget *header = bar(m_content);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 10, 16, 10);
    m_back = new KitButton(KitButton::Style::borderless, L("返回"), header);
    m_back->setObjectName(QStringLiteral("detailBack"));
    m_back->setTextColor(Theme::onSurfaceVariant());
    m_back->setFont(Theme::font(12, QFont::Medium));
    m_back->setSymbol(QStringLiteral("chevron.left"), 12);
    m_back->setPadding(QMargins(0, 2, 0, 2));
    // At least 60 wide. Fixing the width also resizes the button now, so m_back->width() below
    // already reads this value.
    m_back->setFixedWidth(std::max(60, m_back->sizeHint().width()));
    connect(m_back, &QAbstractButton::clicked, &m_model, &TaskDetailModel::close);
    headerRow->addWidget(m_back);
    headerRow->addStretch(1);
    headerRow->addWidget(Theme::label(L("任务详情"), Theme::font(13, QFont::DemiBold), Theme::onSurface(), header));
    headerRow->addStretch(1);
    // Balances the back control, so the title stays in the middle.
    headerRow->addSpacing(m_back->width());
    column->addWidget(header);
    // Escape closes the detail like the back control, wherever the focus is inside it.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Without this context the shortcut would fire only while the detail widget itself has focus,
    // not one of its children.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, &m_model, &TaskDetailModel::close);

    column->addWidget(new SoftDivider(Theme::withAlpha(Theme::outlineVariant(), 0.6), m_content));

    m_scroll = new QScrollArea(m_content);
    m_scroll->setObjectName(QStringLiteral("detailScroll"));
    // The detail's controls are the Tab stops; the area itself would be a stop that says nothing.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The viewport sizes the CentredColumn to its width, and CentredColumn then places the inner
    // column within it.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Made without a parent; CentredColumn takes it over.
    auto *inner = new QWidget;
    auto *innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(24, 24, 24, 24);
    innerColumn->setSpacing(24);
    m_titleBlock = new TaskDetailTitleBlock(inner);
    innerColumn->addWidget(m_titleBlock);
    m_body = new TaskDetailBody(m_model, inner);
    innerColumn->addWidget(m_body);
    // When the content is shorter than the viewport, the stretch keeps the title block and body at
    // the top.
    innerColumn->addStretch(1);
    auto *scrolled = new CentredColumn(inner);
    // Same background as the page, so the area beside the 880 column matches it.
    scrolled->setAutoFillBackground(true);
    scrolled->setPalette(palette);
    m_scroll->setWidget(scrolled);
    column->addWidget(m_scroll, 1);

    column->addWidget(new SoftDivider(Theme::withAlpha(Theme::outlineVariant(), 0.6), m_content));
    m_footer = bar(m_content);
    m_footer->setObjectName(QStringLiteral("detailFooter"));
    auto *footerRow = new QHBoxLayout(m_footer);
    footerRow->setContentsMargins(12, 12, 12, 12);
    footerRow->setSpacing(8);
    m_actions = new TaskDetailFooter(m_model, m_footer);
    // Stretch factor 1 lets the actions fill the bar; the footer's own leading stretch then pushes
    // its buttons to the right.
    footerRow->addWidget(m_actions, 1);
    column->addWidget(m_footer);

    // A new mode redraws the bubbles from the snapshot already held.
    connect(&m_model, &TaskDetailModel::transcriptModeChanged, this, [this] {
        // setTask assigns its argument to m_task, so a copy is passed rather than the member
        // itself.
        const std::optional<OutboundTask> shown = m_task;
        setTask(shown, m_now);
    });
    m_stack->setCurrentWidget(m_blank);
}

bool TaskDetailFullScreen::showsTask() const
{
    // True only while the content page is current, that is after a setTask with a task and before
    // one without.
    return m_stack->currentWidget() == m_content;
}

void TaskDetailFullScreen::setTask(const std::optional<OutboundTask> &task, ReferenceDate now)
{
    m_task = task;
    m_now = now;
    // The title block, body and footer keep their last state while hidden.
    if (!task) {
        m_stack->setCurrentWidget(m_blank);
        return;
    }
    m_titleBlock->setTask(*task, now);
    m_body->setTask(*task);
    m_actions->setTask(*task);
    // The content page is shown only after all three parts hold the new snapshot.
    m_stack->setCurrentWidget(m_content);
}
