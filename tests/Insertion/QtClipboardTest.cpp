/*
 * Tests QtClipboard against the real clipboard of QGuiApplication. Each test starts with three
 * formats on it: plain text, HTML and a custom binary type. TearDown clears the clipboard
 * afterwards. Snapshots must keep every format byte for byte and restore whole. changeCount must
 * move on every write, ours or another's, but not on reads.
 */
#include "Platform/Linux/QtClipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

class QtClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // setMimeData takes ownership of the QMimeData, so it is allocated fresh and never deleted
        // here.
        auto *data = new QMimeData;
        data->setText(QStringLiteral("plain 文字"));
        data->setHtml(QStringLiteral("<b>rich</b>"));
        // The explicit length 2 keeps both bytes, including the zero.
        data->setData(QStringLiteral("application/x-talwen-test"), QByteArray("\x00\xff", 2));
        system->setMimeData(data);
    }
    void TearDown() override { system->clear(); }

    QClipboard *system = QGuiApplication::clipboard();
    QtClipboard clipboard;
};

TEST_F(QtClipboardTest, ASnapshotKeepsEveryFormatAndComesBackWhole)
{
    const ClipboardSnapshot snapshot = clipboard.snapshot();
    // One item, mapping each format to its bytes.
    ASSERT_EQ(snapshot.size(), 1);
    EXPECT_EQ(snapshot.first().value(QStringLiteral("text/plain")), QStringLiteral("plain 文字").toUtf8());
    EXPECT_EQ(snapshot.first().value(QStringLiteral("text/html")), QByteArray("<b>rich</b>"));
    EXPECT_EQ(snapshot.first().value(QStringLiteral("application/x-talwen-test")), QByteArray("\x00\xff", 2));

    clipboard.setString(QStringLiteral("dictated"));
    EXPECT_EQ(system->text(), QStringLiteral("dictated"));
    EXPECT_EQ(system->mimeData()->formats(), QStringList{QStringLiteral("text/plain")}) << "the text is the only content";

    clipboard.restore(snapshot);
    EXPECT_EQ(clipboard.snapshot(), snapshot);

    // Restoring an empty snapshot clears the clipboard.
    clipboard.restore({});
    EXPECT_TRUE(clipboard.snapshot().isEmpty()) << "an empty snapshot leaves the clipboard empty";
}

TEST_F(QtClipboardTest, TheCountMovesOnEveryWriteAndStaysOtherwise)
{
    clipboard.setString(QStringLiteral("ours"));
    const quint64 afterOurWrite = clipboard.changeCount();
    clipboard.snapshot();
    EXPECT_EQ(clipboard.changeCount(), afterOurWrite) << "reading is not a change";

    // A write made through QClipboard, not through QtClipboard, must still move the count.
    system->setText(QStringLiteral("somebody else's"));
    const quint64 afterTheirs = clipboard.changeCount();
    EXPECT_NE(afterTheirs, afterOurWrite);

    clipboard.restore({});
    EXPECT_NE(clipboard.changeCount(), afterTheirs);
}

} // namespace
