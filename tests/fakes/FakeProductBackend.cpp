/*
 * Points TALWEN_API_BASE_URL at this loopback server for as long as the object lives.
 */
#include "fakes/FakeProductBackend.h"

namespace fakes {

FakeProductBackend::FakeProductBackend(QObject *parent)
    : FakeHttpServer(parent),
      m_address(std::make_unique<testing_support::ScopedEnv>("TALWEN_API_BASE_URL", baseUrl().toEncoded()))
{
}

FakeProductBackend::~FakeProductBackend() = default;

} // namespace fakes
