#include "devserver/ServiceModel.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// Arrivals caught up in one go after a large clock jump; the rest are dropped.
constexpr int kMaxArrivalsAtOnce = 500;

std::string FormatLocal(int64_t nTime, const char* pszFormat) {
    const time_t t = static_cast<time_t>(nTime);
    tm local{};
    localtime_r(&t, &local);
    char sz[32];
    std::strftime(sz, sizeof(sz), pszFormat, &local);
    return sz;
}

}  // namespace

bool CompletePending(CDevAccount& account, const std::string& strKey) {
    const auto it =
        std::find_if(account.vtPending.begin(), account.vtPending.end(),
                     [&](const CDevCallRequest& request) { return request.strKey == strKey; });
    if (it == account.vtPending.end()) return false;
    account.vtCompleted.push_back(*it);
    account.vtPending.erase(it);
    return true;
}

CServiceModel::CServiceModel() : m_vtVersions{"1.0.0.1"}, m_random(7106) {}

void CServiceModel::AddAccount(CDevAccount account) {
    std::lock_guard lock(m_mutex);
    if (CDevAccount* pOld = FindLocked(account.strUserID)) {
        *pOld = std::move(account);
    } else {
        m_vtAccounts.push_back(std::move(account));
    }
}

CDevAccount* CServiceModel::FindLocked(const std::string& strUserID) {
    for (CDevAccount& account : m_vtAccounts)
        if (account.strUserID == strUserID) return &account;
    return nullptr;
}

bool CServiceModel::EditAccount(const std::string& strUserID,
                                const std::function<void(CDevAccount&)>& fn) {
    std::lock_guard lock(m_mutex);
    CDevAccount* pAccount = FindLocked(strUserID);
    if (pAccount == nullptr) return false;
    ArriveLocked(*pAccount);
    fn(*pAccount);
    ArriveLocked(*pAccount);  // a rate or state set by fn counts from now on
    return true;
}

std::optional<CDevAccount> CServiceModel::Account(const std::string& strUserID) {
    std::optional<CDevAccount> account;
    EditAccount(strUserID, [&](CDevAccount& a) { account = a; });
    return account;
}

std::vector<std::string> CServiceModel::UserIDs() {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> vtIDs;
    for (const CDevAccount& account : m_vtAccounts) vtIDs.push_back(account.strUserID);
    return vtIDs;
}

std::string CServiceModel::AddPendingRequest(const std::string& strUserID,
                                             const std::string& strTelNum, int nMinutesAgo) {
    std::string strKey = NewRequestKey();
    const bool bFound = EditAccount(strUserID, [&](CDevAccount& account) {
        CDevCallRequest request{strKey, strTelNum, Now() - int64_t{nMinutesAgo} * 60};
        auto it = account.vtPending.begin();
        while (it != account.vtPending.end() && it->nArrivedAt <= request.nArrivedAt) ++it;
        account.vtPending.insert(it, request);
    });
    return bFound ? strKey : std::string();
}

void CServiceModel::ArriveLocked(CDevAccount& account) {
    // Also false for NaN: the gap below must fit its integer.
    if (account.nState != 1 || !(account.fNewRequestsPerMinute >= kMinNewRequestsPerMinute)) {
        account.nNextArrivalAt = 0;
        return;
    }
    const int64_t nNow = Now();
    const int64_t nStep = static_cast<int64_t>(
        60.0 / std::min(account.fNewRequestsPerMinute, kMaxNewRequestsPerMinute));
    if (account.nNextArrivalAt == 0) account.nNextArrivalAt = nNow + nStep;
    int nArrived = 0;
    while (account.nNextArrivalAt <= nNow) {
        if (nArrived++ < kMaxArrivalsAtOnce) {
            account.vtPending.push_back({NewRequestKey(), NewTelNum(), account.nNextArrivalAt});
            if (account.nRemainDBCount > 0) --account.nRemainDBCount;
        }
        account.nNextArrivalAt += nStep;
    }
}

void CServiceModel::SetVersions(std::vector<std::string> vtVersions) {
    std::lock_guard lock(m_mutex);
    m_vtVersions = std::move(vtVersions);
}

std::vector<std::string> CServiceModel::Versions() {
    std::lock_guard lock(m_mutex);
    return m_vtVersions;
}

void CServiceModel::SetMaintenance(bool bMaintenance) {
    std::lock_guard lock(m_mutex);
    m_bMaintenance = bMaintenance;
}

bool CServiceModel::Maintenance() {
    std::lock_guard lock(m_mutex);
    return m_bMaintenance;
}

int64_t CServiceModel::Now() const {
    return static_cast<int64_t>(std::time(nullptr)) + m_nClockOffset;
}

void CServiceModel::AdvanceMinutes(int nMinutes) {
    m_nClockOffset += int64_t{nMinutes} * 60;
}

void CServiceModel::SetNow(int64_t nSeconds) {
    const int64_t nOffset = nSeconds - static_cast<int64_t>(std::time(nullptr));
    int64_t nOld = m_nClockOffset.load();
    while (nOffset > nOld && !m_nClockOffset.compare_exchange_weak(nOld, nOffset)) {
    }
}

std::string CServiceModel::RequestDate(const CDevCallRequest& request) const {
    return FormatLocal(request.nArrivedAt, "%Y%m%d");
}

std::string CServiceModel::RequestTime(const CDevCallRequest& request) const {
    return FormatLocal(request.nArrivedAt, "%H%M%S");
}

int CServiceModel::PassMinutes(const CDevCallRequest& request) const {
    const int64_t nSeconds = Now() - request.nArrivedAt;
    return nSeconds > 0 ? static_cast<int>(nSeconds / 60) : 0;
}

std::string CServiceModel::ServerTime() const {
    return FormatLocal(Now(), "%Y%m%d%H%M%S");
}

std::string CServiceModel::NewLoginToken() {
    // Tokens must not be guessable: they come from the system's random source. 32 symbols
    // make each byte's low five bits an unbiased pick.
    static const char sm_chars[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof(bytes)) != 1) return {};
    std::string strToken;
    for (unsigned char b : bytes) strToken += sm_chars[b & 0x1F];
    return strToken;
}

std::string CServiceModel::NewRequestKey() {
    char sz[16];
    std::snprintf(sz, sizeof(sz), "R%d", m_nNextKey++);
    return sz;
}

std::string CServiceModel::NewTelNum() {
    std::lock_guard lock(m_mutexRandom);
    std::uniform_int_distribution<int> pick(0, 99999999);
    char sz[16];
    std::snprintf(sz, sizeof(sz), "010%08d", pick(m_random));
    return sz;
}
