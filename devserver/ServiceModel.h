#pragma once
// The development server's picture of the service: accounts with their login tokens,
// service state, money, transfer numbers and call requests, the current application
// versions and the maintenance switch. Call requests arrive over time while an account's
// service runs, and their minutes grow with the model's clock, which tests can move ahead.
// Every operation takes the model's lock, so the model is shared by connection threads
// and tests alike.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

// Arrival rates the model keeps (requests a minute): one a day to one a second. A rate
// below the range brings none, one above it one a second.
inline constexpr double kMinNewRequestsPerMinute = 1.0 / 1440;
inline constexpr double kMaxNewRequestsPerMinute = 60;

// One call request; its date, time and minutes passed follow from the moment it arrived.
struct CDevCallRequest {
    std::string strKey;
    std::string strTelNum;
    int64_t nArrivedAt = 0;  // model clock, seconds since the epoch
};

struct CDevAccount {
    std::string strUserID;
    std::string strPasswordHash;  // see PasswordHash.h; never the password itself
    std::string strLoginToken;    // empty until the first login
    int nState = 0;               // 0 stopped, 1 running
    int64_t nMoney = 0;
    std::string strTransferNum;
    std::vector<std::string> vtTransferNums;  // the numbers the account may choose
    std::vector<CDevCallRequest> vtPending;   // oldest first
    std::vector<CDevCallRequest> vtCompleted;
    int64_t nPromoteCount = 0;
    int64_t nRemainDBCount = 0;
    int nNotiLimitCount = 5;
    int nPassLimitTime = 30;   // minutes
    int nThreadInterval = 60;  // seconds
    std::string strPopupPrefix = "ad_in";
    std::string strPopupIndex = "99";
    double fNewRequestsPerMinute = 0;  // arrivals while the service runs
    int64_t nNextArrivalAt = 0;        // model clock; 0 until arrivals are scheduled
};

// Moves the pending request with that key to the completed list; false when none is pending.
bool CompletePending(CDevAccount& account, const std::string& strKey);

class CServiceModel {
public:
    CServiceModel();

    // Adds or replaces an account (by user id); give it a hash from HashPassword.
    void AddAccount(CDevAccount account);
    // Runs fn on the account under the model's lock, after bringing its arrivals up to
    // date. False when there is no such account.
    bool EditAccount(const std::string& strUserID, const std::function<void(CDevAccount&)>& fn);
    std::optional<CDevAccount> Account(const std::string& strUserID);
    // The user ids in the order their accounts were first added.
    std::vector<std::string> UserIDs();
    // Adds a pending call request that arrived nMinutesAgo minutes ago; returns its key.
    std::string AddPendingRequest(const std::string& strUserID, const std::string& strTelNum,
                                  int nMinutesAgo);

    void SetVersions(std::vector<std::string> vtVersions);
    std::vector<std::string> Versions();
    void SetMaintenance(bool bMaintenance);
    bool Maintenance();

    // The model's clock: the wall clock plus whatever tests have added.
    int64_t Now() const;
    void AdvanceMinutes(int nMinutes);
    // The clock reads nSeconds (since the epoch) now and runs on from there: a client on a
    // clock of its own (a flow's virtual clock) keeps the model on it. It never goes back,
    // so what has arrived stays in the past.
    void SetNow(int64_t nSeconds);

    // These take no lock of the model, so they may run inside EditAccount.
    std::string RequestDate(const CDevCallRequest& request) const;  // "YYYYMMDD", local
    std::string RequestTime(const CDevCallRequest& request) const;  // "HHMMSS", local
    int PassMinutes(const CDevCallRequest& request) const;
    std::string ServerTime() const;  // "YYYYMMDDHHMMSS", local
    std::string NewLoginToken();     // 16 characters, letters and digits
    std::string NewRequestKey();
    std::string NewTelNum();

private:
    void ArriveLocked(CDevAccount& account);
    CDevAccount* FindLocked(const std::string& strUserID);

    std::mutex m_mutex;
    std::vector<CDevAccount> m_vtAccounts;
    std::vector<std::string> m_vtVersions;
    bool m_bMaintenance = false;
    std::atomic<int64_t> m_nClockOffset{0};
    std::atomic<int> m_nNextKey{100001};
    std::mutex m_mutexRandom;  // taken after m_mutex, never before it
    std::mt19937 m_random;     // telephone numbers: repeatable from run to run
};
