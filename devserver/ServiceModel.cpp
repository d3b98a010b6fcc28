/*
 * Keeps the accounts in memory under one lock and lets call requests arrive without a timer.
 * EditAccount is the central path: it finds the account, creates the arrivals that fell due since
 * the last visit, runs the caller's function and updates the arrivals once more. Time is the wall
 * clock plus an atomic offset, so it can be read with or without the lock. The key counter and the
 * random numbers have protection of their own, which lets them be used while the lock is held.
 */
#include "devserver/ServiceModel.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// Arrivals caught up in one go after a large clock jump; the rest are dropped.
constexpr int kMaxArrivalsAtOnce = 500;

// The buffer holds 31 characters; the longest format used here gives 14. localtime_r fills a local
// struct, so threads do not share a result.
std::string FormatLocal(int64_t time, const char* format) {
    const time_t t = static_cast<time_t>(time);
    tm local{};
    localtime_r(&t, &local);
    char sz[32];
    std::strftime(sz, sizeof(sz), format, &local);
    return sz;
}

}  // namespace

bool CompletePending(DevAccount& account, const std::string& key) {
    const auto it = std::find_if(account.pending.begin(), account.pending.end(),
                                 [&](const DevCallRequest& request) { return request.key == key; });
    if (it == account.pending.end()) return false;
    // Copy first: erase invalidates the iterator.
    account.completed.push_back(*it);
    account.pending.erase(it);
    return true;
}

ServiceModel::ServiceModel() : m_versions{"1.0.0.1"}, m_random(7106) {}

void ServiceModel::AddAccount(DevAccount account) {
    std::lock_guard lock(m_mutex);
    // Replacing keeps the account's place in the order, but drops its old login token and request
    // lists.
    if (DevAccount* old = FindLocked(account.userId)) {
        *old = std::move(account);
    } else {
        m_accounts.push_back(std::move(account));
    }
}

// The caller must hold m_mutex. The pointer is good only until the lock is released or an account
// is added.
DevAccount* ServiceModel::FindLocked(const std::string& userId) {
    for (DevAccount& account : m_accounts)
        if (account.userId == userId) return &account;
    return nullptr;
}

bool ServiceModel::EditAccount(const std::string& userId,
                               const std::function<void(DevAccount&)>& fn) {
    // The mutex is not recursive: `fn` must not call a method that takes it, such as Account or
    // Versions.
    std::lock_guard lock(m_mutex);
    DevAccount* account = FindLocked(userId);
    if (account == nullptr) return false;
    ArriveLocked(*account);
    fn(*account);
    ArriveLocked(*account);  // a rate or state set by `fn` counts from now on
    return true;
}

// Returns a copy, so changes to it do not reach the model.
std::optional<DevAccount> ServiceModel::Account(const std::string& userId) {
    std::optional<DevAccount> account;
    EditAccount(userId, [&](DevAccount& a) { account = a; });
    return account;
}

std::vector<std::string> ServiceModel::UserIDs() {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> ids;
    for (const DevAccount& account : m_accounts) ids.push_back(account.userId);
    return ids;
}

std::string ServiceModel::AddPendingRequest(const std::string& userId, const std::string& telNum,
                                            int minutesAgo) {
    std::string key = NewRequestKey();
    const bool found = EditAccount(userId, [&](DevAccount& account) {
        DevCallRequest request{key, telNum, Now() - int64_t{minutesAgo} * 60};
        // Keeps the list oldest first: with requests 20 and 5 minutes old, one from 10 minutes ago
        // goes between them. Equal times go behind.
        auto it = account.pending.begin();
        while (it != account.pending.end() && it->arrivedAt <= request.arrivedAt) ++it;
        account.pending.insert(it, request);
    });
    return found ? key : std::string();
}

void ServiceModel::ArriveLocked(DevAccount& account) {
    // Also false for NaN: the gap below must fit its integer.
    if (account.state != 1 || !(account.newRequestsPerMinute >= kMinNewRequestsPerMinute)) {
        // Forgets the schedule, so a restarted service does not catch up on the time it stood
        // still.
        account.nextArrivalAt = 0;
        return;
    }
    const int64_t now = Now();
    // Whole seconds, rounded down: 7 a minute gives 8. The upper limit keeps the step at 1 or
    // more; with 0 the loop below would not end.
    const int64_t step = static_cast<int64_t>(
        60.0 / std::min(account.newRequestsPerMinute, kMaxNewRequestsPerMinute));
    if (account.nextArrivalAt == 0) account.nextArrivalAt = now + step;
    int arrived = 0;
    while (account.nextArrivalAt <= now) {
        // Beyond the cap the time still moves on, so no backlog is left for the next call.
        if (arrived++ < kMaxArrivalsAtOnce) {
            // Stamped with its due time, not with now. At 6 a minute, with the next due at 100 and
            // now at 125, requests arrive at 100, 110 and 120, and 130 is next.
            account.pending.push_back({NewRequestKey(), NewTelNum(), account.nextArrivalAt});
            if (account.remainDBCount > 0) --account.remainDBCount;
        }
        account.nextArrivalAt += step;
    }
}

void ServiceModel::SetVersions(std::vector<std::string> versions) {
    std::lock_guard lock(m_mutex);
    m_versions = std::move(versions);
}

std::vector<std::string> ServiceModel::Versions() {
    std::lock_guard lock(m_mutex);
    return m_versions;
}

void ServiceModel::SetMaintenance(bool maintenance) {
    std::lock_guard lock(m_mutex);
    m_maintenance = maintenance;
}

bool ServiceModel::Maintenance() {
    std::lock_guard lock(m_mutex);
    return m_maintenance;
}

int64_t ServiceModel::Now() const {
    return static_cast<int64_t>(std::time(nullptr)) + m_clockOffset;
}

// Only moves the clock; the arrivals this makes due appear at the next EditAccount.
void ServiceModel::AdvanceMinutes(int minutes) {
    m_clockOffset += int64_t{minutes} * 60;
}

void ServiceModel::SetNow(int64_t seconds) {
    const int64_t offset = seconds - static_cast<int64_t>(std::time(nullptr));
    int64_t old = m_clockOffset.load();
    // A failed exchange reloads `old`, so an offset another thread has meanwhile raised is
    // compared again. With the wall clock at 1000 and an offset of 300, SetNow(1200) changes
    // nothing and SetNow(1500) sets 500.
    while (offset > old && !m_clockOffset.compare_exchange_weak(old, offset)) {
    }
}

std::string ServiceModel::RequestDate(const DevCallRequest& request) const {
    return FormatLocal(request.arrivedAt, "%Y%m%d");
}

std::string ServiceModel::RequestTime(const DevCallRequest& request) const {
    return FormatLocal(request.arrivedAt, "%H%M%S");
}

int ServiceModel::PassMinutes(const DevCallRequest& request) const {
    const int64_t seconds = Now() - request.arrivedAt;
    // Full minutes only: 119 seconds give 1. An arrival in the future gives 0.
    return seconds > 0 ? static_cast<int>(seconds / 60) : 0;
}

std::string ServiceModel::ServerTime() const {
    return FormatLocal(Now(), "%Y%m%d%H%M%S");
}

std::string ServiceModel::NewLoginToken() {
    // Tokens must not be guessable: they come from the system's random source. 32 symbols
    // make each byte's low five bits an unbiased pick.
    static const char sm_chars[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    unsigned char bytes[16];
    // The empty token of a failure opens nothing, as AnswerAccount refuses empty tokens.
    if (RAND_bytes(bytes, sizeof(bytes)) != 1) return {};
    std::string token;
    for (unsigned char b : bytes) token += sm_chars[b & 0x1F];
    return token;
}

std::string ServiceModel::NewRequestKey() {
    char sz[16];
    std::snprintf(sz, sizeof(sz), "R%d", m_nextKey++);
    return sz;
}

std::string ServiceModel::NewTelNum() {
    // The generator changes with each draw and needs a lock; ArriveLocked already holds m_mutex
    // here, so it has its own.
    std::lock_guard lock(m_mutexRandom);
    std::uniform_int_distribution<int> pick(0, 99999999);
    char sz[16];
    std::snprintf(sz, sizeof(sz), "010%08d", pick(m_random));
    return sz;
}
