#pragma once
// The product backend, played on loopback. While it lives, the application's backend address
// (TALWEN_API_BASE_URL, and with it the payment origin) points at it.
#include "fakes/FakeHttpServer.h"
#include "support/ScopedEnv.h"

#include <memory>

namespace fakes {

class FakeProductBackend : public FakeHttpServer {
    Q_OBJECT
public:
    explicit FakeProductBackend(QObject *parent = nullptr);
    ~FakeProductBackend() override;

private:
    std::unique_ptr<testing_support::ScopedEnv> m_address;
};

} // namespace fakes
