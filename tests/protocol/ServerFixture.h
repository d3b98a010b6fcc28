#pragma once
// The development server on loopback, with g_SrvEnv pointed at it for the test.
#include <gtest/gtest.h>

#include <cstdio>

#include "devserver/DevServer.h"
#include "protocol/ServerEnv.h"

class ServerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_server.Start());
        std::snprintf(g_pSrvEnv->m_szServerIP, sizeof(g_pSrvEnv->m_szServerIP), "127.0.0.1");
        g_pSrvEnv->m_nServerPort = m_server.Port();
    }
    // The last request the server received.
    DevRequestRecord Last() {
        const std::vector<DevRequestRecord> vtRecords = m_server.Requests();
        return vtRecords.empty() ? DevRequestRecord() : vtRecords.back();
    }

    DevServer m_server;
};
