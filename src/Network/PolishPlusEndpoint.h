#pragma once
#include "Models/PolishPlusEndpointTypes.h"

#include <QCoroTask>

namespace PolishPlusEndpoint {
// POST "/polish-plus" through the anonymous request pipeline; fails as APIClient::post does.
QCoro::Task<Response> send(Request request);
} // namespace PolishPlusEndpoint
