#include "devserver/DataFile.h"

#include <fstream>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

std::vector<CDevCallRequest> ReadRequests(const json& list, CServiceModel& model) {
    std::vector<CDevCallRequest> vtRequests;
    for (const json& item : list) {
        CDevCallRequest request;
        request.strKey = item.at("key").get<std::string>();
        request.strTelNum = item.at("tel_num").get<std::string>();
        request.nArrivedAt = model.Now() - item.value("minutes_ago", int64_t{0}) * 60;
        vtRequests.push_back(request);
    }
    std::stable_sort(vtRequests.begin(), vtRequests.end(),
                     [](const auto& a, const auto& b) { return a.nArrivedAt < b.nArrivedAt; });
    return vtRequests;
}

CDevAccount ReadAccount(const json& item, CServiceModel& model) {
    CDevAccount account;
    account.strUserID = item.at("user_id").get<std::string>();
    account.strPasswordHash = item.at("password_hash").get<std::string>();
    account.nState = item.value("state", 0);
    account.nMoney = item.value("money", int64_t{0});
    account.strTransferNum = item.value("transfer_num", std::string());
    account.vtTransferNums = item.value("transfer_nums", std::vector<std::string>());
    account.nPromoteCount = item.value("promote_count", int64_t{0});
    account.nRemainDBCount = item.value("remain_db_count", int64_t{0});
    account.nNotiLimitCount = item.value("noti_limit_count", account.nNotiLimitCount);
    account.nPassLimitTime = item.value("pass_limit_time", account.nPassLimitTime);
    account.nThreadInterval = item.value("thread_interval", account.nThreadInterval);
    account.strPopupPrefix = item.value("popup_prefix", account.strPopupPrefix);
    account.strPopupIndex = item.value("popup_index", account.strPopupIndex);
    account.fNewRequestsPerMinute = item.value("new_requests_per_minute", 0.0);
    if (item.contains("pending")) account.vtPending = ReadRequests(item.at("pending"), model);
    if (item.contains("completed")) account.vtCompleted = ReadRequests(item.at("completed"), model);
    return account;
}

}  // namespace

bool LoadServiceModel(const std::string& strPath, CServiceModel& model, std::string& strError) {
    std::ifstream file(strPath);
    if (!file) {
        strError = strPath + ": cannot be opened";
        return false;
    }
    std::string strPlace = "top level";
    try {
        const json data = json::parse(file);
        model.SetVersions(data.value("versions", std::vector<std::string>{"1.0.0.1"}));
        model.SetMaintenance(data.value("maintenance", false));
        const json& accounts = data.at("accounts");
        for (size_t i = 0; i < accounts.size(); ++i) {
            strPlace = "accounts[" + std::to_string(i) + "]";
            model.AddAccount(ReadAccount(accounts.at(i), model));
        }
    } catch (const json::exception& e) {
        strError = strPath + ": " + strPlace + ": " + e.what();
        return false;
    }
    return true;
}
