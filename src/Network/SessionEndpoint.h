#pragma once
#include "Models/SessionEndpointTypes.h"

#include <QCoroTask>

namespace SessionEndpoint {
// POST "/session" through the anonymous request pipeline (no bearer token); fails as
// APIClient::post does.
QCoro::Task<Response> send(Request request);
} // namespace SessionEndpoint
