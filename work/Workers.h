#pragma once
// The bodies of the threads that the launchers start; each runs once on its own thread.
#include <string>

#include "util/SecretText.h"

void AppVersionWorker();
void UserInfoWorker(CSecretText strUserPass);
void QueryStateWorker();
void QueryAllDataWorker();
void ChangeProgStateWorker(std::string strProgState);
void TransferNumListWorker();
void ChangeTransferNumWorker(std::string strShownNumber);
void ChangeReqConfWorker(std::string strReqKey);
void PromoteDataWorker();
void BackgroundWatcher();
