// The real program on the test display: one instance per user, a second launch that hands its URL
// over and leaves, and the payment callback handled by the running instance against the fake
// backend. Also measures the cold start and the idle memory.
#include "X11AppShell/ProductLog.h"
#include "X11AppShell/RealProgram.h"
#include "fakes/FakeProductBackend.h"
#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <csignal>
#include <iostream>

using fakes::ScriptedResponse;
using testing_support::waitUntil;
using namespace std::chrono_literals;

namespace {

class AppProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qgetenv("QT_QPA_PLATFORM") != "xcb")
            GTEST_SKIP() << "needs the test display";
        program = real_program::path();
        if (!QFile::exists(program))
            GTEST_SKIP() << "the program is not built";
        environment = real_program::environment(home.path(), backend.baseUrl());

        real_program::routeAnonymousQuota(backend);
    }

    void TearDown() override
    {
        if (first.state() != QProcess::NotRunning) {
            first.terminate();
            if (!first.waitForFinished(3000))
                first.kill();
            first.waitForFinished(3000);
        }
    }

    void startFirst()
    {
        first.setProcessEnvironment(environment);
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(program, {});
        ASSERT_TRUE(first.waitForStarted(5000));
    }

    // A second launch with `url`; returns its exit code.
    int launchWith(const QString &url) { return real_program::runToEnd(program, {url}, environment, 10s).exitCode; }

    qint64 residentKilobytes() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(first.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').first().toLongLong();
        }
        return -1;
    }

    real_program::LogLock logLock;
    QString program;
    QTemporaryDir home;
    QProcessEnvironment environment;
    fakes::FakeProductBackend backend;
    QProcess first;
};

TEST_F(AppProcess, SecondLaunchHandsThePaymentCallbackToTheRunningInstance)
{
    ProductLog log;
    QElapsedTimer coldStart;
    coldStart.start();
    startFirst();
    ASSERT_TRUE(waitUntil([&] { return log.contains("Setup complete - "); }, 15s)) << log.text().toStdString();
    const qint64 startMs = coldStart.elapsed();
    ASSERT_TRUE(log.contains("MenuBarLabel .task fired"));
    ASSERT_TRUE(waitUntil([&] { return backend.requestsTo("GET", "/quota").size() == 1; }, 10s));

    // Idle after set-up and the pill.
    QTest::qWait(3500);
    const qint64 rssKb = residentKilobytes();
    std::cout << "[ measure ] cold start to tray and set-up: " << startMs << " ms; idle RSS: " << rssKb / 1024
              << " MB" << std::endl;
    RecordProperty("coldStartMs", int(startMs));
    RecordProperty("idleRssKb", int(rssKb));

    backend.route("GET", "/order/o1/status", ScriptedResponse::json(200, QJsonObject{{"status", "paid"}, {"plan", "pro"}}));
    EXPECT_EQ(launchWith(QStringLiteral("talwen://payment-success?orderId=o1&plan=pro")), 0);
    ASSERT_TRUE(waitUntil([&] { return log.contains("Payment confirmed, upgraded to Pro"); }, 10s))
        << log.text().toStdString();
    EXPECT_TRUE(log.contains("URL scheme received: talwen://payment-success\n"));
    EXPECT_TRUE(log.contains("Payment callback: orderId=o1, plan=pro"));
    EXPECT_FALSE(log.contains("orderId=o1&"));
    EXPECT_EQ(backend.requestsTo("GET", "/order/o1/status").size(), 1);
    EXPECT_EQ(backend.requestsTo("GET", "/quota").size(), 2);

    backend.route("GET", "/order/o2/status", ScriptedResponse::json(200, QJsonObject{{"status", "pending"}}));
    EXPECT_EQ(launchWith(QStringLiteral("talwen://payment-success?orderId=o2&plan=pro")), 0);
    ASSERT_TRUE(waitUntil([&] { return log.contains("Payment not confirmed: pending"); }, 10s));
    QTest::qWait(300);
    EXPECT_EQ(backend.requestsTo("GET", "/quota").size(), 2);

    // A foreign argument is not handed over as a URL; the running instance is only brought forward.
    EXPECT_EQ(launchWith(QStringLiteral("https://example.com/?x")), 0);
    QTest::qWait(300);
    EXPECT_FALSE(log.contains("example.com"));
    EXPECT_EQ(first.state(), QProcess::Running);
}

// Two starts at the same instant (a double click on the launcher): exactly one stays and the other
// hands its URL over; a URL handed over later reaches the one that stays. Each round ends with a
// kill -9, so the next starts over a stale socket.
TEST_F(AppProcess, OfTwoStartsAtTheSameInstantExactlyOneStays)
{
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        ProductLog log;
        std::array<std::unique_ptr<QProcess>, 2> starts;
        for (auto &start : starts) {
            start = std::make_unique<QProcess>();
            start->setProcessEnvironment(environment);
            start->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        }
        for (auto &start : starts)
            start->start(program, {QStringLiteral("talwen://activate?start=%1").arg(round)});
        for (auto &start : starts)
            ASSERT_TRUE(start->waitForStarted(5000));
        ASSERT_TRUE(waitUntil([&] {
            return std::count_if(starts.begin(), starts.end(), [](const auto &p) { return p->state() == QProcess::NotRunning; }) >= 1;
        }, 20s));
        ASSERT_TRUE(waitUntil([&] { return log.contains("Setup complete - "); }, 15s)) << log.text().toStdString();
        const auto running = std::find_if(starts.begin(), starts.end(), [](const auto &p) { return p->state() != QProcess::NotRunning; });
        ASSERT_NE(running, starts.end());
        const auto left = running == starts.begin() ? starts.begin() + 1 : starts.begin();
        EXPECT_EQ((*left)->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ((*left)->exitCode(), 0);
        // The one that stays heard both URLs: its own and the one handed over.
        EXPECT_TRUE(waitUntil([&] { return log.text().count("URL scheme received: talwen://activate\n") == 2; }, 10s))
            << log.text().toStdString();
        EXPECT_EQ(log.text().count("Setup complete - "), 1);

        EXPECT_EQ(launchWith(QStringLiteral("talwen://activate")), 0);
        EXPECT_TRUE(waitUntil([&] { return log.text().count("URL scheme received: talwen://activate\n") == 3; }, 10s))
            << log.text().toStdString();
        // The scheme is case-insensitive; the host stays as written.
        EXPECT_EQ(launchWith(QStringLiteral("TALWEN://activate")), 0);
        EXPECT_TRUE(waitUntil([&] { return log.text().count("URL scheme received: talwen://activate\n") == 4; }, 10s))
            << log.text().toStdString();
        EXPECT_EQ((*running)->state(), QProcess::Running);

        ::kill(pid_t((*running)->processId()), SIGKILL);
        (*running)->waitForFinished(5000);
    }
}

TEST_F(AppProcess, AUrlWithoutARunningInstanceIsRoutedAfterSetUp)
{
    ProductLog log;
    backend.route("GET", "/order/o7/status", ScriptedResponse::json(200, QJsonObject{{"status", "paid"}}));
    first.setProcessEnvironment(environment);
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(program, {QStringLiteral("talwen://payment-success?orderId=o7&plan=plus")});
    ASSERT_TRUE(first.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return log.contains("Payment confirmed, upgraded to Plus"); }, 15s))
        << log.text().toStdString();
    const QString text = log.text();
    EXPECT_LT(text.indexOf("Setup complete - "), text.indexOf("URL scheme received: talwen://payment-success"));
    EXPECT_EQ(first.state(), QProcess::Running);
}

} // namespace
