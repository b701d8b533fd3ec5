#pragma once
// A full disk for this process: a file-size limit (RLIMIT_FSIZE) makes every write that would take
// a file past it fail with EFBIG, as a full disk fails it with ENOSPC, and unlike permission bits
// it binds root too. The SIGXFSZ that would end the process is ignored while it holds. The limit
// counts per file: set it above the files the process keeps writing meanwhile (the debug log).
#include <QtGlobal>

#include <csignal>
#include <sys/resource.h>

namespace testing_support {

class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes)
        : m_bytes(bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_previous;
        limited.rlim_cur = rlim_t(bytes);
        m_active = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() { lift(); }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool active() const { return m_active; }
    qint64 bytes() const { return m_bytes; }

    // Space is back: the previous limit and signal handling return.
    void lift()
    {
        if (!m_active)
            return;
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
        m_active = false;
    }

private:
    qint64 m_bytes;
    rlimit m_previous{};
    void (*m_previousHandler)(int) = SIG_DFL;
    bool m_active = false;
};

} // namespace testing_support
