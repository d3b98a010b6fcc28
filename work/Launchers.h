#pragma once
// The launchers: each copies its argument, starts one detached thread and returns at once.
// Before calling one, the UI thread stores the continuation in the slot the worker posts
// (g_pCallFuncTimerOnly for GetQueryStateThread, g_pCallFunc for the others). A thread that
// cannot be created throws std::system_error.
#include <string>

void GetAppVersionThread();
void GetUserInfoThread(const std::string& strUserPass);
void GetQueryStateThread();
void GetQueryAllDataThread();
void SetChangeProgState(const std::string& strProgState);
void GetTransferNumThread();
void SetTransferNumThread(const std::string& strShownNumber);
void SetChangeReqConf(const std::string& strReqKey);
void GetPromoteData();

// Starts the background call-request watcher, once per process; it never posts anything.
void CheckBackgroundDBData();
