// The lazy column's offsets: whatever changes where (a row far above, a built row, rows appended,
// rows reordered), every row stands right under the one before it and the content height is
// the sum of the rows, as a count from scratch would have it.
#include "UI/Common/LazyColumn.h"
#include "UI/Common/LazyListView.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHash>
#include <QScrollBar>

#include <functional>

namespace {

// A row whose height is whatever the table says for its key.
class SizedRow final : public QWidget {
public:
    SizedRow(int height, QWidget *parent)
        : QWidget(parent)
        , m_height(height)
    {
    }
    QSize sizeHint() const override { return {100, m_height}; }

private:
    int m_height;
};

struct Fixture {
    QHash<QUuid, int> heights;
    QList<QUuid> keys;
    LazyListView view;

    explicit Fixture(int rows)
    {
        LazyColumn *column = view.column();
        column->setSpacing(4);
        column->setContentsMargins(0, 10, 0, 10);
        column->setRowBuilder([this](const QUuid &key, QWidget *parent) { return new SizedRow(heights.value(key), parent); });
        column->setRowMeasurer([this](const QUuid &key, int) { return heights.value(key); });
        for (int i = 0; i < rows; ++i) {
            const QUuid key = QUuid::createUuid();
            heights.insert(key, 20 + (i * 7) % 50);
            keys << key;
        }
        column->setKeys(keys);
        view.resize(300, 400);
        view.show();
        settle();
    }

    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }

    // Where every row should be, counted from scratch against where the column has it.
    void expectContiguous(const char *what)
    {
        LazyColumn *column = view.column();
        ASSERT_EQ(column->keys(), keys) << what;
        int top = 10;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const QRect rect = column->rowRect(keys.at(i));
            ASSERT_EQ(rect.top(), top) << what << ", row " << i;
            ASSERT_EQ(rect.height(), heights.value(keys.at(i))) << what << ", row " << i;
            if (QWidget *built = column->rowWidget(keys.at(i)))
                ASSERT_EQ(built->geometry(), rect) << what << ", row " << i;
            top += rect.height() + (i + 1 < keys.size() ? 4 : 0);
        }
        EXPECT_EQ(column->contentHeight(), top + 10) << what;
    }
};

TEST(LazyColumn, RowsStayContiguousWhereverAHeightChanges)
{
    const struct {
        const char *what;
        std::function<void(Fixture &)> change;
    } cases[] = {
        {"a row far above the view grows",
         [](Fixture &f) {
             f.heights[f.keys.at(3)] += 120;
             f.view.column()->rowChanged(f.keys.at(3));
         }},
        {"a built row in view shrinks",
         [](Fixture &f) {
             const QUuid key = f.keys.at(f.keys.size() - 2);
             f.heights[key] = 5;
             f.view.column()->rebuildRow(key);
         }},
        {"rows are appended one at a time",
         [](Fixture &f) {
             for (int i = 0; i < 50; ++i) {
                 const QUuid key = QUuid::createUuid();
                 f.heights.insert(key, 30 + i);
                 f.keys << key;
                 f.view.column()->appendKeys({key});
             }
         }},
        {"rows are removed and reordered",
         [](Fixture &f) {
             f.keys.removeAt(10);
             f.keys.move(0, f.keys.size() - 1);
             f.view.column()->setKeys(f.keys);
         }},
        {"a row in the middle changes, then one at the end",
         [](Fixture &f) {
             f.heights[f.keys.at(250)] = 90;
             f.view.column()->rowChanged(f.keys.at(250));
             f.settle();
             f.heights[f.keys.last()] = 75;
             f.view.column()->rebuildRow(f.keys.last());
         }},
    };
    for (const auto &c : cases) {
        Fixture f(500);
        ASSERT_TRUE(f.view.sticksToEnd()) << c.what;
        c.change(f);
        f.settle();
        f.expectContiguous(c.what);
        QScrollBar *bar = f.view.verticalScrollBar();
        EXPECT_EQ(bar->value(), bar->maximum()) << c.what;
        // Scrolled back to the top, the rows there are built where they were counted.
        bar->setValue(0);
        f.settle();
        f.expectContiguous(c.what);
        EXPECT_TRUE(f.view.column()->rowWidget(f.keys.first())) << c.what;
    }
}

} // namespace
