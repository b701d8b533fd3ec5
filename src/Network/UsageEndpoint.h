#pragma once
#include "Models/UsageEndpointTypes.h"

#include <QCoroTask>

namespace UsageEndpoint {
// POST "/usage" through the anonymous request pipeline; fails as APIClient::post does.
QCoro::Task<Response> send(Request request);
} // namespace UsageEndpoint
