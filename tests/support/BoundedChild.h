#pragma once
// Runs work that might block or run without end (an open of a FIFO, a read of /dev/zero) in a
// forked child with a time limit, so that such a fault fails its test instead of hanging the test
// program until CTest gives up on it.
#include <QByteArray>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

// What `work` returned in a forked child, or nothing when the child did not end within `limit`
// (it is killed then) or did not end normally. The child shares the parent's files, not its
// memory: only the returned bytes come back, so assertions belong in the parent. The child runs no
// event loop and ends with _exit, leaving the parent's objects to the parent.
inline std::optional<QByteArray> runInChildWithin(std::chrono::milliseconds limit, const std::function<QByteArray()> &work)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        ::close(fds[0]);
        const QByteArray out = work();
        for (qsizetype done = 0; done < out.size();) {
            const ssize_t n = ::write(fds[1], out.constData() + done, size_t(out.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                ::_exit(2);
            done += n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    // The child's end of the pipe closes when it ends: end of input means it is done.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    QByteArray out;
    bool ended = false;
    while (!ended) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd readable{fds[0], POLLIN, 0};
        const int ready = ::poll(&readable, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char chunk[4096];
        const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ended = true;
        else
            out.append(chunk, n);
    }
    ::close(fds[0]);
    if (!ended)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return out;
}

} // namespace testing_support
