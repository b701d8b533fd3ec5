#pragma once
// What every benchmark program shares: its start (offscreen unless a platform is set, private
// settings folders and debug log in a scratch folder, as a rig's application state writes defaults,
// then Google Benchmark with the arguments left over) and the resident memory it reports.
#include "Utilities/DebugLog.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <unistd.h>

// The process's resident memory in MB (0 where /proc cannot be read).
inline double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

template <typename Application>
int runBenchmarks(int argc, char **argv, const std::function<void()> &afterStart = {})
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/talwen-bench-XXXXXX"));
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString folder = scratch.path() + QLatin1Char('/') + QString::fromLatin1(name);
        QDir().mkpath(folder);
        qputenv(name, folder.toLocal8Bit());
    }
    setDebugLogPathForTesting(scratch.path() + QStringLiteral("/talwen-debug.log"));
    Application app(argc, argv);
    if (afterStart)
        afterStart();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
