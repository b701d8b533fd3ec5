#pragma once
#include "Models/TranslateEndpointTypes.h"

#include <QCoroTask>

namespace TranslateEndpoint {
// POST "/translate" through the anonymous request pipeline; fails as APIClient::post does.
QCoro::Task<Response> send(Request request);
} // namespace TranslateEndpoint
