#pragma once
// Starts a development server on a free loopback port and points the server environment
// at it, as a deployment setting would.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "devserver/DevServer.h"
#include "protocol/ServerEnv.h"

inline ::testing::AssertionResult StartOnLoopback(DevServer& server) {
    std::string error;
    if (!server.Start(0, &error)) return ::testing::AssertionFailure() << error;
    std::snprintf(g_pSrvEnv->m_szServerIP, sizeof(g_pSrvEnv->m_szServerIP), "127.0.0.1");
    g_pSrvEnv->m_nServerPort = server.Port();
    return ::testing::AssertionSuccess();
}
