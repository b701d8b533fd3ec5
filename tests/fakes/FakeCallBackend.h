#pragma once
// The local call backend, played on loopback. While it lives, the application's call backend
// address (TALWEN_PHONE_BASE_URL) points at it.
#include "fakes/FakeHttpServer.h"
#include "support/ScopedEnv.h"

#include <memory>

namespace fakes {

class FakeCallBackend : public FakeHttpServer {
    Q_OBJECT
public:
    explicit FakeCallBackend(QObject *parent = nullptr);
    ~FakeCallBackend() override;

private:
    std::unique_ptr<testing_support::ScopedEnv> m_address;
};

} // namespace fakes
