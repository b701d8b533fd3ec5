#pragma once
#include <QHash>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <set>
#include <vector>

class QAbstractScrollArea;
class QScrollBar;

// A column of keyed rows that builds a row's widget only while the row is near the visible part of
// the scroll area around it, so a list of thousands of rows costs what the few on screen cost. It
// works inside its own LazyListView (which adds following the end) or inside any QScrollArea, as
// one part of a longer page.
//
// How to use it:
//   auto *column = new LazyColumn(parent);
//   column->setSpacing(8);
//   column->setContentsMargins(12, 12, 12, 12);
//   column->setRowBuilder([](const QUuid &key, QWidget *parent) -> QWidget * {
//       return new MyRow(dataFor(key), parent); // a row that follows its own data from then on
//   });
//   column->setHeightEstimate([](const QUuid &key, int width) { return 64; }); // rows never built yet
//   column->setKeys(ids);      // the rows in list order; rows whose key stays keep their widget
//   column->rowChanged(id);    // a row's data changed: its cached height no longer holds
//
// - A row's widget is built the first time the row comes within the overscan of the visible area
//   and deleted (later, never inside its own signal) once it is well beyond it; a row that holds
//   the keyboard focus (a text selection) stays built. `rowBuilt` tells when a widget appears.
// - Heights are measured from the built widget (its height for the column's width) and cached per
//   key and width; a built row that changes size asks for a layout with updateGeometry() and only
//   that row is measured again. A row never built counts with the estimate (or, when a measurer is
//   set, with an exact height computed without a widget). A new width measures the built rows
//   again and the others when they come into view.
// - When a row above the visible area turns out taller or shorter than counted, the scroll
//   position moves with it, so what the user reads stays where it is.
// - Keys are QUuids; rows that stand for no data (a header, a section title) use fixed UUIDs.
// - Rows are placed full width between the margins; a row that should hug one side lays itself out
//   that way. Built rows are real widgets: they take the focus and are seen by assistive technology.
class LazyColumn : public QWidget {
    Q_OBJECT
public:
    using RowBuilder = std::function<QWidget *(const QUuid &key, QWidget *parent)>;
    using HeightFunction = std::function<int(const QUuid &key, int width)>;

    explicit LazyColumn(QWidget *parent = nullptr);
    ~LazyColumn() override;

    void setRowBuilder(RowBuilder builder);
    void setHeightEstimate(HeightFunction estimate);
    // An exact height without building the widget (cheap text measurement); rows never built then
    // count with it instead of the estimate.
    void setRowMeasurer(HeightFunction measurer);
    void setSpacing(int spacing);
    int spacing() const { return m_spacing; }
    // How far beyond the visible area rows are built; 0 (the default) means one visible height.
    void setOverscan(int pixels);

    // The rows in list order. Rows of keys that stay keep their widget and height; rows of keys
    // that go release their widget at once.
    void setKeys(const QList<QUuid> &keys);
    // Appends rows at the end.
    void appendKeys(const QList<QUuid> &keys);
    // The data of a row changed: a built row is measured again, another one forgets its height.
    void rowChanged(const QUuid &key);
    // A row's widget no longer fits its data (its kind changed): it is built anew.
    void rebuildRow(const QUuid &key);
    // Every row's data changed (a display mode): heights are forgotten and built rows rebuilt.
    void rebuildAll();

    qsizetype count() const { return qsizetype(m_rows.size()); }
    QList<QUuid> keys() const;
    qsizetype indexOf(const QUuid &key) const;
    QWidget *rowWidget(const QUuid &key) const;
    // The built widgets, in list order.
    QList<QWidget *> builtRows() const;
    // Where a row stands in the column (built or not), as last laid out.
    QRect rowRect(const QUuid &key) const;
    int contentHeight() const { return m_total; }

    // Lays the rows out now rather than from the event loop.
    void layoutNow();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // While the list follows its end, the rows at the end count as visible even before the scroll
    // position gets there (set by LazyListView).
    void setFollowingEnd(bool following);

    // True while the column itself moves the scroll position (keeping the visible rows in place);
    // a view that tells the user's scrolls from its own ignores those changes.
    bool isAdjustingScroll() const { return m_adjustingScroll; }

Q_SIGNALS:
    void rowBuilt(const QUuid &key, QWidget *row);
    // After every pass that moved or measured rows.
    void laidOut();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Row {
        QUuid key;
        int height = 0;
        int measuredWidth = -1; // the width `height` was measured at; -1: not measured
        int estimatedWidth = -1; // the width `height` was estimated for while not measured
        QWidget *widget = nullptr;
    };

    void requestLayout();
    void findScrollArea();
    // The part of the column in view, in the column's coordinates.
    QRect visibleWindow() const;
    int estimateFor(const Row &row, int width) const;
    int measureWidget(QWidget *widget, int width) const;
    int rowWidth() const;
    int overscanFor(const QRect &window) const;
    bool inReach(const QRect &window, int overscan) const;
    // The tops from `index` on no longer hold (a row there changed height, rows came or went).
    void invalidateTops(size_t index);
    void recomputeTops();
    // Rows never built to count anew with the estimate (or the measurer) in the next pass.
    void markUnmeasured(size_t index);
    qsizetype rowAt(int y) const;
    void build(size_t index, int width);
    void release(Row &row);
    void placeBuilt();
    void reindex();
    void doLayout();

    RowBuilder m_builder;
    HeightFunction m_estimate;
    HeightFunction m_measurer;
    int m_spacing = 0;
    int m_overscan = 0;
    std::vector<Row> m_rows;
    QHash<QUuid, qsizetype> m_index;
    // The top of every row, valid below m_topsValid: a change near the end (a live list) redoes
    // only the tops after it, so appends and growing rows cost what the rows in view cost.
    std::vector<int> m_tops;
    size_t m_topsValid = 0;
    int m_total = 0;
    int m_averageHeight = 0;
    // The rows with a widget, by index (a screenful or two), so that a pass walks them only.
    std::set<size_t> m_built;
    // Rows without a widget whose height is to be counted again; every row when the width changed
    // (m_countedWidth no longer the column's).
    std::vector<size_t> m_unmeasured;
    int m_countedWidth = -1;
    bool m_layoutPosted = false;
    bool m_inLayout = false;
    bool m_adjustingScroll = false;
    bool m_followingEnd = false;
    QPointer<QAbstractScrollArea> m_area;
    QPointer<QScrollBar> m_bar;
    QPointer<QWidget> m_areaContent; // the scrolled page around the column, when it is part of one
    QMetaObject::Connection m_barConnection;
};
