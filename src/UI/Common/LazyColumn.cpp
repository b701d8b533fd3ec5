#include "UI/Common/LazyColumn.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace {
// Rows a hidden column builds from its top: enough to show at once when it appears.
constexpr int kHiddenWindow = 1200;
constexpr int kDefaultEstimate = 60;
// A layout pass converges in two or three rounds (rows built, measured, the anchor kept).
constexpr int kMaxRounds = 6;
} // namespace

LazyColumn::LazyColumn(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("lazyColumn"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

LazyColumn::~LazyColumn() = default;

void LazyColumn::setRowBuilder(RowBuilder builder)
{
    m_builder = std::move(builder);
}

void LazyColumn::setHeightEstimate(HeightFunction estimate)
{
    m_estimate = std::move(estimate);
}

void LazyColumn::setRowMeasurer(HeightFunction measurer)
{
    m_measurer = std::move(measurer);
}

void LazyColumn::setSpacing(int spacing)
{
    if (m_spacing == spacing)
        return;
    m_spacing = spacing;
    invalidateTops(0);
    requestLayout();
}

void LazyColumn::setOverscan(int pixels)
{
    m_overscan = pixels;
    requestLayout();
}

void LazyColumn::reindex()
{
    m_index.clear();
    m_index.reserve(qsizetype(m_rows.size()));
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_index.insert(m_rows[i].key, qsizetype(i));
    m_built.clear();
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].widget)
            m_built.insert(i);
    // Indices moved: every row is counted again in the next pass.
    m_unmeasured.clear();
    m_countedWidth = -1;
    invalidateTops(0);
}

void LazyColumn::setKeys(const QList<QUuid> &keys)
{
    // Appending (the usual change) keeps every row where it is.
    bool prefix = size_t(keys.size()) >= m_rows.size();
    for (size_t i = 0; prefix && i < m_rows.size(); ++i)
        prefix = m_rows[i].key == keys.at(qsizetype(i));
    if (prefix) {
        appendKeys(keys.mid(qsizetype(m_rows.size())));
        return;
    }

    QHash<QUuid, Row> previous;
    previous.reserve(qsizetype(m_rows.size()));
    for (Row &row : m_rows)
        previous.insert(row.key, row);
    std::vector<Row> next;
    next.reserve(size_t(keys.size()));
    for (const QUuid &key : keys) {
        auto kept = previous.find(key);
        if (kept != previous.end()) {
            next.push_back(*kept);
            previous.erase(kept);
        } else {
            Row row;
            row.key = key;
            next.push_back(row);
        }
    }
    for (Row &gone : previous)
        release(gone);
    m_rows = std::move(next);
    reindex();
    layoutNow();
}

void LazyColumn::appendKeys(const QList<QUuid> &keys)
{
    if (keys.isEmpty())
        return;
    invalidateTops(m_rows.size());
    for (const QUuid &key : keys) {
        Row row;
        row.key = key;
        m_index.insert(key, qsizetype(m_rows.size()));
        markUnmeasured(m_rows.size());
        m_rows.push_back(row);
    }
    layoutNow();
}

void LazyColumn::rowChanged(const QUuid &key)
{
    const qsizetype index = indexOf(key);
    if (index < 0)
        return;
    Row &row = m_rows[size_t(index)];
    if (!row.widget) {
        row.measuredWidth = -1;
        row.estimatedWidth = -1;
        markUnmeasured(size_t(index));
    }
    requestLayout();
}

void LazyColumn::rebuildRow(const QUuid &key)
{
    const qsizetype index = indexOf(key);
    if (index < 0)
        return;
    Row &row = m_rows[size_t(index)];
    release(row);
    m_built.erase(size_t(index));
    row.measuredWidth = -1;
    row.estimatedWidth = -1;
    markUnmeasured(size_t(index));
    requestLayout();
}

void LazyColumn::rebuildAll()
{
    for (Row &row : m_rows) {
        release(row);
        row.measuredWidth = -1;
        row.estimatedWidth = -1;
    }
    m_built.clear();
    m_unmeasured.clear();
    m_countedWidth = -1;
    invalidateTops(0);
    layoutNow();
}

QList<QUuid> LazyColumn::keys() const
{
    QList<QUuid> result;
    result.reserve(qsizetype(m_rows.size()));
    for (const Row &row : m_rows)
        result << row.key;
    return result;
}

qsizetype LazyColumn::indexOf(const QUuid &key) const
{
    return m_index.value(key, -1);
}

QWidget *LazyColumn::rowWidget(const QUuid &key) const
{
    const qsizetype index = indexOf(key);
    return index < 0 ? nullptr : m_rows[size_t(index)].widget;
}

QList<QWidget *> LazyColumn::builtRows() const
{
    QList<QWidget *> result;
    for (size_t i : m_built)
        result << m_rows[i].widget;
    return result;
}

QRect LazyColumn::rowRect(const QUuid &key) const
{
    const qsizetype index = indexOf(key);
    if (index < 0 || size_t(index) >= m_topsValid)
        return {};
    const QMargins margins = contentsMargins();
    return QRect(margins.left(), m_tops[size_t(index)], rowWidth(), m_rows[size_t(index)].height);
}

QSize LazyColumn::sizeHint() const
{
    return QSize(200, m_total);
}

QSize LazyColumn::minimumSizeHint() const
{
    return QSize(0, m_total);
}

void LazyColumn::requestLayout()
{
    if (m_layoutPosted)
        return;
    m_layoutPosted = true;
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

bool LazyColumn::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) {
        // A row asked for a new size (it grew, a line wrapped), or a pass was requested.
        m_layoutPosted = false;
        doLayout();
        return true;
    }
    if (event->type() == QEvent::ParentChange)
        findScrollArea();
    return QWidget::event(event);
}

void LazyColumn::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_inLayout)
        doLayout();
    else
        requestLayout();
}

void LazyColumn::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    findScrollArea();
    requestLayout();
}

bool LazyColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && ((m_area && watched == m_area->viewport()) || watched == m_areaContent))
        requestLayout();
    return QWidget::eventFilter(watched, event);
}

void LazyColumn::findScrollArea()
{
    QAbstractScrollArea *area = nullptr;
    for (QWidget *up = parentWidget(); up && !area; up = up->parentWidget()) {
        if (auto *candidate = qobject_cast<QAbstractScrollArea *>(up); candidate && candidate->viewport()->isAncestorOf(this))
            area = candidate;
    }
    if (area == m_area)
        return;
    if (m_area)
        m_area->viewport()->removeEventFilter(this);
    if (m_areaContent)
        m_areaContent->removeEventFilter(this);
    disconnect(m_barConnection);
    m_area = area;
    m_bar = area ? area->verticalScrollBar() : nullptr;
    auto *scrollArea = qobject_cast<QScrollArea *>(area);
    m_areaContent = scrollArea && scrollArea->widget() != this ? scrollArea->widget() : nullptr;
    if (m_areaContent)
        // Part of a longer page: what changes above the column moves it without telling it.
        m_areaContent->installEventFilter(this);
    if (area) {
        area->viewport()->installEventFilter(this);
        // Scrolling builds the rows coming into view before they are painted.
        m_barConnection = connect(m_bar, &QScrollBar::valueChanged, this, [this] {
            if (!m_inLayout)
                doLayout();
        });
    }
}

void LazyColumn::setFollowingEnd(bool following)
{
    m_followingEnd = following;
}

QRect LazyColumn::visibleWindow() const
{
    QRect window(0, 0, width(), kHiddenWindow);
    if (m_area && isVisible()) {
        QWidget *viewport = m_area->viewport();
        const QPoint origin = mapTo(viewport, QPoint(0, 0));
        window = QRect(-origin.x(), -origin.y(), viewport->width(), viewport->height());
    }
    if (m_followingEnd) {
        // Where the view is headed: the end of the list, while the scroll is on its way there (a
        // glide of a turn or two, a range that just grew).
        const QRect end(window.left(), std::max(0, m_total - window.height()), window.width(), window.height());
        if (!m_area || !isVisible())
            window = end;
        else if (end.top() - window.bottom() < 2 * window.height())
            window = window.united(end);
    }
    return window;
}

bool LazyColumn::inReach(const QRect &window, int overscan) const
{
    return window.bottom() + overscan >= 0 && window.top() - overscan < std::max(m_total, height());
}

int LazyColumn::overscanFor(const QRect &window) const
{
    // A hidden column builds only what it would show first; the margins come once it is seen.
    if (!isVisible())
        return 0;
    return m_overscan > 0 ? m_overscan : std::max(200, window.height());
}

int LazyColumn::rowWidth() const
{
    const QMargins margins = contentsMargins();
    return std::max(1, width() - margins.left() - margins.right());
}

int LazyColumn::estimateFor(const Row &row, int width) const
{
    if (m_measurer)
        return m_measurer(row.key, width);
    if (m_estimate)
        return m_estimate(row.key, width);
    return m_averageHeight > 0 ? m_averageHeight : kDefaultEstimate;
}

int LazyColumn::measureWidget(QWidget *widget, int width) const
{
    int height = widget->hasHeightForWidth() ? widget->heightForWidth(width) : -1;
    if (height < 0)
        height = widget->sizeHint().height();
    return std::clamp(height, widget->minimumHeight(), widget->maximumHeight());
}

void LazyColumn::invalidateTops(size_t index)
{
    m_topsValid = std::min(m_topsValid, index);
}

void LazyColumn::markUnmeasured(size_t index)
{
    m_unmeasured.push_back(index);
}

void LazyColumn::recomputeTops()
{
    const QMargins margins = contentsMargins();
    m_tops.resize(m_rows.size());
    if (m_topsValid > m_rows.size())
        m_topsValid = m_rows.size();
    if (m_topsValid == 0 && !m_rows.empty()) {
        m_tops[0] = margins.top();
        m_topsValid = 1;
    }
    for (size_t i = m_topsValid; i < m_rows.size(); ++i)
        m_tops[i] = m_tops[i - 1] + m_rows[i - 1].height + m_spacing;
    m_topsValid = m_rows.size();
    m_total = m_rows.empty() ? margins.top() + margins.bottom() : m_tops.back() + m_rows.back().height + margins.bottom();
}

qsizetype LazyColumn::rowAt(int y) const
{
    if (m_tops.empty())
        return -1;
    // The last row whose top is at or above y.
    auto it = std::upper_bound(m_tops.begin(), m_tops.end(), y);
    if (it == m_tops.begin())
        return 0;
    return qsizetype(std::distance(m_tops.begin(), it) - 1);
}

void LazyColumn::build(size_t index, int width)
{
    if (!m_builder)
        return;
    Row &row = m_rows[index];
    QWidget *widget = m_builder(row.key, this);
    if (!widget)
        return;
    row.widget = widget;
    const int height = measureWidget(widget, width);
    if (height != row.height)
        invalidateTops(index);
    row.height = height;
    row.measuredWidth = width;
    m_built.insert(index);
    Q_EMIT rowBuilt(row.key, widget);
}

void LazyColumn::release(Row &row)
{
    if (!row.widget)
        return;
    QWidget *widget = row.widget;
    row.widget = nullptr;
    widget->hide();
    widget->deleteLater();
}

void LazyColumn::placeBuilt()
{
    const int left = contentsMargins().left();
    const int width = rowWidth();
    for (size_t i : m_built) {
        QWidget *widget = m_rows[i].widget;
        const QRect rect(left, m_tops[i], width, m_rows[i].height);
        if (widget->geometry() != rect)
            widget->setGeometry(rect);
        if (widget->isHidden())
            widget->show();
    }
}

void LazyColumn::layoutNow()
{
    doLayout();
}

void LazyColumn::doLayout()
{
    if (m_inLayout) {
        requestLayout();
        return;
    }
    QScopedValueRollback<bool> guard(m_inLayout, true);
    if (!m_area)
        findScrollArea();
    auto *ownArea = qobject_cast<QScrollArea *>(m_area.data());
    const bool ownsArea = ownArea && ownArea->widget() == this;

    // The row at the top of the view stays put while rows above it change height.
    recomputeTops();
    qsizetype anchor = -1;
    int anchorTop = 0;
    const bool atEnd = m_bar && m_bar->value() >= m_bar->maximum();
    if (ownsArea && isVisible() && !m_rows.empty() && !atEnd && !m_followingEnd && m_bar->value() > 0) {
        anchor = rowAt(visibleWindow().top());
        anchorTop = m_tops[size_t(anchor)];
    }

    for (int round = 0; round < kMaxRounds; ++round) {
        const int width = rowWidth();
        int measured = 0;
        long long measuredSum = 0;
        for (size_t i : m_built) {
            Row &row = m_rows[i];
            const int height = measureWidget(row.widget, width);
            if (height != row.height)
                invalidateTops(i);
            row.height = height;
            row.measuredWidth = width;
            ++measured;
            measuredSum += height;
        }
        if (measured > 0)
            m_averageHeight = int(measuredSum / measured);
        // Rows never built count with the estimate (or the exact measurer): all of them at a new
        // width, else only those added or changed since the last pass. A row measured at another
        // width keeps that height until it comes into view.
        const auto count = [&](size_t i) {
            Row &row = m_rows[i];
            if (row.widget || !(m_measurer ? row.measuredWidth != width : row.measuredWidth < 0 && row.estimatedWidth != width))
                return;
            const int height = estimateFor(row, width);
            if (m_measurer)
                row.measuredWidth = width;
            else
                row.estimatedWidth = width;
            if (height != row.height) {
                row.height = height;
                invalidateTops(i);
            }
        };
        if (m_countedWidth != width) {
            for (size_t i = 0; i < m_rows.size(); ++i)
                count(i);
            m_countedWidth = width;
        } else {
            for (size_t i : m_unmeasured)
                if (i < m_rows.size())
                    count(i);
        }
        m_unmeasured.clear();

        const int totalBefore = m_total;
        recomputeTops();
        if (m_total != totalBefore || (ownsArea && height() < m_total)) {
            updateGeometry();
            // In its own scroll area the column sets its height at once, so that the scroll range
            // (and a view following the end) is right before anything is painted.
            if (ownsArea)
                resize(width + contentsMargins().left() + contentsMargins().right(),
                       std::max(m_total, ownArea->viewport()->height()));
        }
        if (anchor >= 0 && size_t(anchor) < m_tops.size() && m_tops[size_t(anchor)] != anchorTop && m_bar) {
            QScopedValueRollback<bool> adjusting(m_adjustingScroll, true);
            m_bar->setValue(m_bar->value() + m_tops[size_t(anchor)] - anchorTop);
            anchorTop = m_tops[size_t(anchor)];
        }

        const QRect window = visibleWindow();
        const int overscan = overscanFor(window);
        bool built = false;
        if (!m_rows.empty() && inReach(window, overscan)) {
            const qsizetype first = rowAt(window.top() - overscan);
            const qsizetype last = rowAt(window.bottom() + overscan);
            for (qsizetype i = first; i <= last; ++i) {
                if (!m_rows[size_t(i)].widget) {
                    build(size_t(i), width);
                    built = built || m_rows[size_t(i)].widget;
                }
            }
        }
        // Another round when rows came or changed, or the width changed under this one (a scroll
        // bar appeared).
        if (!built && m_topsValid == m_rows.size() && rowWidth() == width)
            break;
    }
    recomputeTops();

    // Rows well beyond the view go; a row holding the focus (a selection being copied) stays.
    const QRect window = visibleWindow();
    const int overscan = overscanFor(window);
    const int keepTop = window.top() - 2 * overscan;
    const int keepBottom = window.bottom() + 2 * overscan;
    QWidget *focus = QApplication::focusWidget();
    // A column out of reach of the view (scrolled past on a longer page, or not placed yet while
    // its page lays out) keeps what it has.
    if (inReach(window, overscan)) {
        std::vector<size_t> going;
        for (size_t i : m_built) {
            const Row &row = m_rows[i];
            const int top = m_tops[i];
            const int bottom = top + row.height;
            if ((bottom < keepTop || top > keepBottom) && !(focus && (focus == row.widget || row.widget->isAncestorOf(focus))))
                going.push_back(i);
        }
        for (size_t i : going) {
            release(m_rows[i]);
            m_built.erase(i);
        }
    }
    placeBuilt();
    Q_EMIT laidOut();
}
