#include "devserver/DataFile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "platform/json/JsonRead.h"

namespace {

using nlohmann::json;

// Whole numbers up to 2^53 - 1 are exact in every JSON reader; money and counts stay within.
constexpr int64_t kMaxWhole = 9007199254740991;

// A field that cannot be read: its place in the file ("accounts[0].state") and the reason.
class CDataError : public std::runtime_error {
public:
    CDataError(const std::string& strPlace, const std::string& strReason)
        : std::runtime_error(strPlace + ": " + strReason) {}
};

// One object of the file and its place, with readers that check type and range. It keeps the
// names it was asked about, so a field nobody reads (a misspelt one) can be refused.
class CObjectReader {
public:
    CObjectReader(const json& object, std::string strPlace)
        : m_object(object), m_strPlace(std::move(strPlace)) {
        if (!object.is_object())
            throw CDataError(m_strPlace.empty() ? "top level" : m_strPlace, "must be an object");
    }

    bool Has(const char* pszName) const {
        m_setKnown.insert(pszName);
        return m_object.contains(pszName);
    }

    // Refuses the first member no reader asked about: it would be ignored without a word.
    void RefuseUnknown() const {
        for (const auto& [strName, value] : m_object.items())
            if (!m_setKnown.count(strName)) throw CDataError(Place(strName), "unknown field");
    }

    std::string Text(const char* pszName) const {
        if (!Has(pszName)) throw CDataError(Place(pszName), "is missing");
        return TextAt(m_object.at(pszName), Place(pszName));
    }
    std::string Text(const char* pszName, const std::string& strDefault) const {
        return Has(pszName) ? Text(pszName) : strDefault;
    }

    std::vector<std::string> Texts(const char* pszName, std::vector<std::string> vtDefault) const {
        if (!Has(pszName)) return vtDefault;
        std::vector<std::string> vtTexts;
        const json& list = List(pszName);
        for (size_t i = 0; i < list.size(); ++i)
            vtTexts.push_back(TextAt(list[i], Item(pszName, i)));
        return vtTexts;
    }

    bool Flag(const char* pszName, bool bDefault) const {
        if (!Has(pszName)) return bDefault;
        const json& value = m_object.at(pszName);
        if (!value.is_boolean()) throw CDataError(Place(pszName), "must be true or false");
        return value.get<bool>();
    }

    int64_t Whole(const char* pszName, int64_t nMin, int64_t nMax, int64_t nDefault) const {
        if (!Has(pszName)) return nDefault;
        const json& value = m_object.at(pszName);
        bool bOk = false;
        int64_t n = 0;
        if (value.is_number_unsigned()) {
            const auto u = value.get<uint64_t>();
            bOk = u <= static_cast<uint64_t>(nMax);
            n = static_cast<int64_t>(u);
        } else if (value.is_number_integer()) {
            n = value.get<int64_t>();
            bOk = n <= nMax;
        } else if (value.is_number_float()) {
            // Checked before the conversion: a double beyond the integer is undefined there.
            const double f = value.get<double>();
            bOk = std::isfinite(f) && f == std::floor(f) && f >= static_cast<double>(nMin) &&
                  f <= static_cast<double>(nMax);
            if (bOk) n = static_cast<int64_t>(f);
        }
        if (!bOk || n < nMin) {
            throw CDataError(Place(pszName), "must be a whole number from " + std::to_string(nMin) +
                                                 " to " + std::to_string(nMax));
        }
        return n;
    }
    int Int(const char* pszName, int nMin, int nDefault) const {
        return static_cast<int>(Whole(pszName, nMin, INT_MAX, nDefault));
    }

    double Rate(const char* pszName) const {
        if (!Has(pszName)) return 0;
        const json& value = m_object.at(pszName);
        const double f = value.is_number() ? value.get<double>() : -1;
        if (f != 0 && !(f >= kMinNewRequestsPerMinute && f <= kMaxNewRequestsPerMinute)) {
            throw CDataError(Place(pszName), "must be 0 or from " +
                                                 std::to_string(kMinNewRequestsPerMinute) + " to " +
                                                 std::to_string(kMaxNewRequestsPerMinute));
        }
        return f;
    }

    // The objects of a list member, each with its place.
    std::vector<CObjectReader> Objects(const char* pszName) const {
        std::vector<CObjectReader> vtObjects;
        const json& list = List(pszName);
        for (size_t i = 0; i < list.size(); ++i) vtObjects.emplace_back(list[i], Item(pszName, i));
        return vtObjects;
    }

private:
    std::string Place(const std::string& strName) const {
        return m_strPlace.empty() ? strName : m_strPlace + "." + strName;
    }
    std::string Item(const char* pszName, size_t nIndex) const {
        return Place(pszName) + "[" + std::to_string(nIndex) + "]";
    }
    const json& List(const char* pszName) const {
        if (!Has(pszName)) throw CDataError(Place(pszName), "is missing");
        const json& list = m_object.at(pszName);
        if (!list.is_array()) throw CDataError(Place(pszName), "must be a list");
        return list;
    }
    static std::string TextAt(const json& value, const std::string& strPlace) {
        if (!value.is_string()) throw CDataError(strPlace, "must be a text");
        return value.get<std::string>();
    }

    const json& m_object;
    std::string m_strPlace;
    mutable std::set<std::string> m_setKnown;
};

std::vector<CDevCallRequest> ReadRequests(const std::vector<CObjectReader>& vtItems,
                                          CServiceModel& model) {
    std::vector<CDevCallRequest> vtRequests;
    for (const CObjectReader& item : vtItems) {
        CDevCallRequest request;
        request.strKey = item.Text("key");
        request.strTelNum = item.Text("tel_num");
        request.nArrivedAt = model.Now() - item.Whole("minutes_ago", 0, kMaxMinutesAgo, 0) * 60;
        item.RefuseUnknown();
        vtRequests.push_back(request);
    }
    std::stable_sort(vtRequests.begin(), vtRequests.end(),
                     [](const auto& a, const auto& b) { return a.nArrivedAt < b.nArrivedAt; });
    return vtRequests;
}

// The fields of an account beside its identity and its request lists. Each reader keeps
// the account's value when the object leaves the field out, so the same readers build an
// account from the file and change one field of a running model.
struct CAccountField {
    const char* pszName;
    bool bText;  // a text as it stands; the others are JSON values
    void (*pRead)(const CObjectReader& item, const char* pszName, CDevAccount& account);
};

const CAccountField kAccountFields[] = {
    {"state", false,
     [](const CObjectReader& item, const char* pszName, CDevAccount& account) {
         account.nState = static_cast<int>(item.Whole(pszName, 0, 1, account.nState));
     }},
    {"money", false,
     [](const CObjectReader& item, const char* pszName, CDevAccount& account) {
         account.nMoney = item.Whole(pszName, -kMaxWhole, kMaxWhole, account.nMoney);
     }},
    {"transfer_num", true,
     [](const CObjectReader& item, const char* pszName, CDevAccount& account) {
         account.strTransferNum = item.Text(pszName, account.strTransferNum);
     }},
    {"transfer_nums", false,
     [](const CObjectReader& item, const char* pszName, CDevAccount& account) {
         account.vtTransferNums = item.Texts(pszName, account.vtTransferNums);
     }},
    {"promote_count", false,
     [](const CObjectReader& item, const char* pszName, CDevAccount& account) {
         account.nPromoteCount = item.Whole(pszName, 0, kMaxWhole, account.nPromoteCount);
     }},
    {"remain_db_count", false,
     [](const CObjectReader& item, const char* pszName, CDevAccount& account) {
         account.nRemainDBCount = item.Whole(pszName, 0, kMaxWhole, account.nRemainDBCount);
     }},
    {"noti_limit_count", false,
     [](const CObjectReader& item, const char* pszName, CDevAccount& account) {
         account.nNotiLimitCount = item.Int(pszName, 0, account.nNotiLimitCount);
     }},
    {"pass_limit_time", false,
     [](const CObjectReader& item, const char* pszName, CDevAccount& account) {
         account.nPassLimitTime = item.Int(pszName, 0, account.nPassLimitTime);
     }},
    {"thread_interval", false,
     [](const CObjectReader& item, const char* pszName, CDevAccount& account) {
         account.nThreadInterval = item.Int(pszName, 0, account.nThreadInterval);
     }},
    {"popup_prefix", true,
     [](const CObjectReader& item, const char* pszName, CDevAccount& account) {
         account.strPopupPrefix = item.Text(pszName, account.strPopupPrefix);
     }},
    {"popup_index", true,
     [](const CObjectReader& item, const char* pszName, CDevAccount& account) {
         account.strPopupIndex = item.Text(pszName, account.strPopupIndex);
     }},
    {"new_requests_per_minute", false,
     [](const CObjectReader& item, const char* pszName, CDevAccount& account) {
         if (item.Has(pszName)) account.fNewRequestsPerMinute = item.Rate(pszName);
     }},
};

CDevAccount ReadAccount(const CObjectReader& item, CServiceModel& model) {
    CDevAccount account;
    account.strUserID = item.Text("user_id");
    account.strPasswordHash = item.Text("password_hash");
    for (const CAccountField& field : kAccountFields) field.pRead(item, field.pszName, account);
    if (item.Has("pending")) account.vtPending = ReadRequests(item.Objects("pending"), model);
    if (item.Has("completed")) account.vtCompleted = ReadRequests(item.Objects("completed"), model);
    item.RefuseUnknown();
    return account;
}

// The accounts and settings of a parsed file; strName stands for the file in the message.
bool FromDocument(const json& data, const std::string& strName, CServiceModel& model,
                  std::string& strError) {
    try {
        const CObjectReader top(data, "");
        const std::vector<std::string> vtVersions = top.Texts("versions", {"1.0.0.1"});
        const bool bMaintenance = top.Flag("maintenance", false);
        std::vector<CDevAccount> vtAccounts;
        for (const CObjectReader& item : top.Objects("accounts"))
            vtAccounts.push_back(ReadAccount(item, model));
        top.RefuseUnknown();
        // Nothing of a refused file reaches the model.
        model.SetVersions(vtVersions);
        model.SetMaintenance(bMaintenance);
        for (CDevAccount& account : vtAccounts) model.AddAccount(std::move(account));
    } catch (const CDataError& e) {
        strError = strName + ": " + e.what();
        return false;
    } catch (const json::exception& e) {
        // The readers check every type first; this keeps a slip from ending the server.
        strError = strName + ": top level: " + jsonread::Reason(e);
        return false;
    }
    return true;
}

}  // namespace

bool LoadServiceModel(const std::string& strPath, CServiceModel& model, std::string& strError) {
    json data;
    if (!jsonread::ParseFile(strPath, data, strError)) {
        strError = strPath + ": " + strError;
        return false;
    }
    return FromDocument(data, strPath, model, strError);
}

bool ReadServiceModel(const std::string& strText, const std::string& strName, CServiceModel& model,
                      std::string& strError) {
    json data;
    if (!jsonread::Parse(strText, data, strError)) {
        strError = strName + ": " + strError;
        return false;
    }
    return FromDocument(data, strName, model, strError);
}

bool SetAccountField(CDevAccount& account, const std::string& strField, const std::string& strValue,
                     std::string& strError) {
    const CAccountField* pField = nullptr;
    std::string strNames;
    for (const CAccountField& field : kAccountFields) {
        if (strField == field.pszName) pField = &field;
        strNames += std::string(strNames.empty() ? "" : ", ") + field.pszName;
    }
    if (pField == nullptr) {
        strError = "no field " + strField + " can be set; the fields: " + strNames;
        return false;
    }
    // A value that is no JSON is read as a text, so the field's reader names what it wants.
    json value;
    std::string strIgnored;
    if (pField->bText || !jsonread::Parse(strValue, value, strIgnored)) value = strValue;
    const json object = {{strField, value}};
    CDevAccount edited = account;
    try {
        pField->pRead(CObjectReader(object, ""), pField->pszName, edited);
    } catch (const CDataError& e) {
        strError = e.what();
        return false;
    }
    account = std::move(edited);
    return true;
}
