#include "work/Launchers.h"

#include <thread>

#include "work/Workers.h"

namespace {

// std::thread copies the arguments into the new thread's own storage before it returns.
template <class... TArgs>
void Launch(void (*fnWorker)(TArgs...), const TArgs&... args) {
    std::thread(fnWorker, args...).detach();
}

}  // namespace

void GetAppVersionThread() {
    Launch(AppVersionWorker);
}
void GetUserInfoThread(const std::string& strUserPass) {
    Launch(UserInfoWorker, strUserPass);
}
void GetQueryStateThread() {
    Launch(QueryStateWorker);
}
void GetQueryAllDataThread() {
    Launch(QueryAllDataWorker);
}
void SetChangeProgState(const std::string& strProgState) {
    Launch(ChangeProgStateWorker, strProgState);
}
void GetTransferNumThread() {
    Launch(TransferNumListWorker);
}
void SetTransferNumThread(const std::string& strShownNumber) {
    Launch(ChangeTransferNumWorker, strShownNumber);
}
void SetChangeReqConf(const std::string& strReqKey) {
    Launch(ChangeReqConfWorker, strReqKey);
}
void GetPromoteData() {
    Launch(PromoteDataWorker);
}
void CheckBackgroundDBData() {
    Launch(BackgroundWatcher);
}
