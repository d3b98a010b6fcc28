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
struct DevCallRequest {
    std::string key;
    std::string telNum;
    int64_t arrivedAt = 0;  // model clock, seconds since the epoch
};

struct DevAccount {
    std::string userId;
    std::string passwordHash;  // see PasswordHash.h; never the password itself
    std::string loginToken;    // empty until the first login
    int state = 0;             // 0 stopped, 1 running
    int64_t money = 0;
    std::string transferNum;
    std::vector<std::string> transferNums;  // the numbers the account may choose
    std::vector<DevCallRequest> pending;    // oldest first
    std::vector<DevCallRequest> completed;
    int64_t promoteCount = 0;
    int64_t remainDBCount = 0;
    int notiLimitCount = 5;
    int passLimitTime = 30;   // minutes
    int threadInterval = 60;  // seconds
    std::string popupPrefix = "ad_in";
    std::string popupIndex = "99";
    double newRequestsPerMinute = 0;  // arrivals while the service runs
    int64_t nextArrivalAt = 0;        // model clock; 0 until arrivals are scheduled
};

// Moves the pending request with that key to the completed list; false when none is pending.
bool CompletePending(DevAccount& account, const std::string& key);

class ServiceModel {
public:
    ServiceModel();

    // Adds or replaces an account (by user id); give it a hash from HashPassword.
    void AddAccount(DevAccount account);
    // Runs fn on the account under the model's lock, after bringing its arrivals up to
    // date. False when there is no such account.
    bool EditAccount(const std::string& userId, const std::function<void(DevAccount&)>& fn);
    std::optional<DevAccount> Account(const std::string& userId);
    // The user ids in the order their accounts were first added.
    std::vector<std::string> UserIDs();
    // Adds a pending call request that arrived `minutesAgo` minutes ago; returns its key.
    std::string AddPendingRequest(const std::string& userId, const std::string& telNum,
                                  int minutesAgo);

    void SetVersions(std::vector<std::string> versions);
    std::vector<std::string> Versions();
    void SetMaintenance(bool maintenance);
    bool Maintenance();

    // The model's clock: the wall clock plus whatever tests have added.
    int64_t Now() const;
    void AdvanceMinutes(int minutes);
    // The clock reads `seconds` (since the epoch) now and runs on from there: a client on a
    // clock of its own (a flow's virtual clock) keeps the model on it. It never goes back,
    // so what has arrived stays in the past.
    void SetNow(int64_t seconds);

    // These take no lock of the model, so they may run inside EditAccount.
    std::string RequestDate(const DevCallRequest& request) const;  // "YYYYMMDD", local
    std::string RequestTime(const DevCallRequest& request) const;  // "HHMMSS", local
    int PassMinutes(const DevCallRequest& request) const;
    std::string ServerTime() const;  // "YYYYMMDDHHMMSS", local
    std::string NewLoginToken();     // 16 characters, letters and digits
    std::string NewRequestKey();
    std::string NewTelNum();

private:
    void ArriveLocked(DevAccount& account);
    DevAccount* FindLocked(const std::string& userId);

    std::mutex m_mutex;
    std::vector<DevAccount> m_accounts;
    std::vector<std::string> m_versions;
    bool m_maintenance = false;
    std::atomic<int64_t> m_clockOffset{0};
    std::atomic<int> m_nextKey{100001};
    std::mutex m_mutexRandom;  // taken after m_mutex, never before it
    std::mt19937 m_random;     // telephone numbers: repeatable from run to run
};
