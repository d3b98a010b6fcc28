#pragma once
// The bodies of the threads that the launchers start; each runs once on its own thread.
#include <string>

void AppVersionWorker();
void UserInfoWorker(std::string strUserPass);
void QueryStateWorker();
void QueryAllDataWorker();
void ChangeProgStateWorker(std::string strProgState);
void TransferNumListWorker();
void ChangeTransferNumWorker(std::string strShownNumber);
void ChangeReqConfWorker(std::string strReqKey);
void PromoteDataWorker();
void BackgroundWatcher();
