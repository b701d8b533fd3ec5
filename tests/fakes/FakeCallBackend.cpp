#include "fakes/FakeCallBackend.h"

namespace fakes {

FakeCallBackend::FakeCallBackend(QObject *parent)
    : FakeHttpServer(parent),
      m_address(std::make_unique<testing_support::ScopedEnv>("TALWEN_PHONE_BASE_URL", baseUrl().toEncoded()))
{
}

FakeCallBackend::~FakeCallBackend() = default;

} // namespace fakes
