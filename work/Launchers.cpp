#include "work/Launchers.h"

#include <thread>

#include "util/AppClock.h"
#include "work/Workers.h"
#include "work/WorkersInFlight.h"

namespace {

// Counts the worker out however its body ends.
struct CWorkerEnd {
    ~CWorkerEnd() { WorkerEnded(); }
};

// std::thread copies the arguments into the new thread's own storage before it returns.
// Counted from before the thread exists until its very last step.
template <class... TArgs>
void Launch(void (*fnWorker)(TArgs...), const TArgs&... args) {
    WorkerStarted();
    try {
        std::thread(
            [fnWorker](TArgs... copies) {
                const CWorkerEnd end;
                fnWorker(std::move(copies)...);
            },
            args...)
            .detach();
    } catch (...) {
        WorkerEnded();
        throw;
    }
}

}  // namespace

void GetAppVersionThread() {
    Launch(AppVersionWorker);
}
void GetUserInfoThread(const std::string& strUserPass) {
    // Every copy on the way to the worker, std::thread's own included, wipes itself.
    Launch(UserInfoWorker, CSecretText(strUserPass));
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
    // Counted by the clock for as long as the process lives, as the watcher does.
    CAppClock::Get().Join();
    try {
        std::thread(BackgroundWatcher).detach();
    } catch (...) {
        CAppClock::Get().Leave();
        throw;
    }
}
