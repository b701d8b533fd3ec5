// The stored form of the task list made from kept encodings: after every kind of change it is the
// same bytes as encoding the whole list afresh.
#include "Core/OutboundTaskListEncoder.h"

#include "Calls/QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <functional>

namespace {

using Status = OutboundTask::Status;

// A fresh id and a fixed number and creation time, so tasks built here differ only where a step
// changes them.
OutboundTask task(const QString &title, Status status)
{
    OutboundTask t;
    t.id = QUuid::createUuid();
    t.title = title;
    t.phoneNumber = QStringLiteral("+1 555 0100");
    t.status = status;
    t.createdAt = ReferenceDate::fromSecondsSinceReferenceDate(790000000.0);
    return t;
}

// The reference bytes: the whole list encoded in one pass, in compact form.
QByteArray afresh(const QList<OutboundTask> &tasks)
{
    return QJsonDocument(OutboundTask::listToJson(tasks)).toJson(QJsonDocument::Compact);
}

TEST(OutboundTaskListEncoder, MatchesAFreshEncodingAfterEveryChange)
{
    // The third title holds quotes, Chinese characters, a backslash and a newline, so the kept
    // encodings must carry JSON escaping through unchanged.
    QList<OutboundTask> tasks{task(QStringLiteral("a"), Status::calling), task(QStringLiteral("b"), Status::done),
                              task(QStringLiteral("c \"引号\" \\ \n"), Status::failed)};
    struct Step {
        const char *name;
        std::function<void()> change;
    };
    // Steps run in order on the same list, each on top of the last. The twin steps give two tasks
    // one id, so an encoding looked up by id alone would give wrong bytes.
    const Step steps[] = {
        {"unchanged", [] {}},
        {"a turn appended",
         [&] {
             OutboundTask::Turn turn;
             turn.speaker = OutboundTask::Speaker::callee;
             turn.text = QStringLiteral("您好");
             tasks[0].transcript.append(turn);
         }},
        {"a field of the last task", [&] { tasks[2].summary = QStringLiteral("ended"); }},
        {"a status", [&] { tasks[0].status = Status::done; }},
        {"a task added in front", [&] { tasks.prepend(task(QStringLiteral("d"), Status::pending)); }},
        {"a task removed", [&] { tasks.removeAt(2); }},
        {"reordered", [&] { std::swap(tasks[0], tasks[1]); }},
        {"a field back to its old value", [&] { tasks[1].status = Status::calling; }},
        {"two tasks with one id, the second different",
         [&] {
             OutboundTask twin = tasks[0];
             twin.title = QStringLiteral("twin");
             tasks.append(twin);
         }},
        {"two equal tasks with one id", [&] { tasks.append(tasks[0]); }},
        {"the twins go", [&] { tasks.resize(2); }},
        {"empty", [&] { tasks.clear(); }},
        {"one again", [&] { tasks << task(QStringLiteral("e"), Status::pending); }},
    };
    // One encoder lives through every step, so each encode call starts from what the previous call
    // kept.
    OutboundTaskListEncoder encoder;
    for (const Step &step : steps) {
        step.change();
        EXPECT_EQ(encoder.encode(tasks), afresh(tasks)) << step.name;
        // A second call on the unchanged list must give the same bytes again.
        EXPECT_EQ(encoder.encode(tasks), afresh(tasks)) << step.name << " (twice)";
    }
}

} // namespace
