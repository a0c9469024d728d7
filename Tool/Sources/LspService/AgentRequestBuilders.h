#pragma once

#include "AuthRequest.h"
#include "AuthTokenRequest.h"
#include "DeviceCodeRequest.h"
#include "LanguageServer/ClientRequest.h"

// The agent's methods that have no wrapper of their own take their params record directly.
ClientRequest oxAuthenticationRequest(const AuthRequest &request);
ClientRequest oxDeviceCodeRequest(const DeviceCodeRequest &request);
ClientRequest oxDeviceTokenRequest(const AuthTokenRequest &request);
