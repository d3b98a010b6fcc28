/*
 * Turns the JSON text of a data file into accounts and settings of a model, and changes single
 * account fields while the model runs. Both loading functions parse first and hand the document to
 * FromDocument, which walks it with one ObjectReader per JSON object. A reader that meets a bad
 * value throws a DataError, which the outer functions turn into a false return and a message. The
 * settable account fields sit in one table, kAccountFields, which loading runs through in full and
 * SetAccountField searches for one entry, so both apply the same checks.
 */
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
class DataError : public std::runtime_error {
public:
    // Joins both parts into the whole message, as in "accounts[0].state: must be a whole number
    // from 0 to 1".
    DataError(const std::string& place, const std::string& reason)
        : std::runtime_error(place + ": " + reason) {}
};

// One object of the file and its place, with readers that check type and range. It keeps the
// names it was asked about, so a field nobody reads (a misspelt one) can be refused.
class ObjectReader {
public:
    // Keeps a reference to the JSON object and no copy, so the document must outlive the reader.
    // An empty place marks the top level.
    ObjectReader(const json& object, std::string place)
        : m_object(object), m_place(std::move(place)) {
        // Checked once here, so the other methods can look up members without asking again whether
        // this is an object.
        if (!object.is_object())
            throw DataError(m_place.empty() ? "top level" : m_place, "must be an object");
    }

    // Notes the name even when the member is absent. The readers all ask through here, directly or
    // by way of List, which is how RefuseUnknown learns the names in use. A member that is null
    // counts as present, so the typed readers refuse it instead of taking the fallback.
    bool Has(const char* name) const {
        m_known.insert(name);
        return m_object.contains(name);
    }

    // Refuses the first member no reader asked about: it would be ignored without a word.
    void RefuseUnknown() const {
        // Meant to run after the last read of this object: a name not yet asked about would be
        // refused although it is a proper field.
        for (const auto& [name, value] : m_object.items())
            if (!m_known.count(name)) throw DataError(Place(name), "unknown field");
    }

    std::string Text(const char* name) const {
        if (!Has(name)) throw DataError(Place(name), "is missing");
        return TextAt(m_object.at(name), Place(name));
    }
    // The fallback stands in only for an absent member; one of the wrong type still throws.
    std::string Text(const char* name, const std::string& fallback) const {
        return Has(name) ? Text(name) : fallback;
    }

    // An empty list in the file is a value of its own and gives no texts; only an absent member
    // gives the fallback.
    std::vector<std::string> Texts(const char* name, std::vector<std::string> fallback) const {
        if (!Has(name)) return fallback;
        std::vector<std::string> texts;
        const json& list = List(name);
        for (size_t i = 0; i < list.size(); ++i) texts.push_back(TextAt(list[i], Item(name, i)));
        return texts;
    }

    bool Flag(const char* name, bool fallback) const {
        if (!Has(name)) return fallback;
        const json& value = m_object.at(name);
        if (!value.is_boolean()) throw DataError(Place(name), "must be true or false");
        return value.get<bool>();
    }

    // The parser stores a number as unsigned, signed or floating, and each kind needs its own
    // range check. 4321 and 4321.0 both give 4321, while 0.5 fails the floor test. The limits must
    // stay within kMaxWhole, where they are exact as doubles, and max must not be negative because
    // it is cast to unsigned.
    int64_t Whole(const char* name, int64_t min, int64_t max, int64_t fallback) const {
        if (!Has(name)) return fallback;
        const json& value = m_object.at(name);
        bool ok = false;
        int64_t n = 0;
        if (value.is_number_unsigned()) {
            const auto u = value.get<uint64_t>();
            // Compared while still unsigned: a value above the int64_t range would turn negative
            // in the cast below and could pass for a small number.
            ok = u <= static_cast<uint64_t>(max);
            n = static_cast<int64_t>(u);
        } else if (value.is_number_integer()) {
            n = value.get<int64_t>();
            ok = n <= max;
        } else if (value.is_number_float()) {
            // Checked before the conversion: a double beyond the integer is undefined there.
            const double f = value.get<double>();
            ok = std::isfinite(f) && f == std::floor(f) && f >= static_cast<double>(min) &&
                 f <= static_cast<double>(max);
            if (ok) n = static_cast<int64_t>(f);
        }
        // The lower limit is tested here for every kind of number; a value that is no number
        // arrives with ok still false.
        if (!ok || n < min) {
            throw DataError(Place(name), "must be a whole number from " + std::to_string(min) +
                                             " to " + std::to_string(max));
        }
        return n;
    }
    // The upper limit INT_MAX makes the narrowing cast lossless.
    int Int(const char* name, int min, int fallback) const {
        return static_cast<int>(Whole(name, min, INT_MAX, fallback));
    }

    // An absent member gives 0, not a value the account already has, so a caller that wants to
    // keep the old rate has to ask Has first.
    double Rate(const char* name) const {
        if (!Has(name)) return 0;
        const json& value = m_object.at(name);
        // The -1 stands for a value that is no number, so that it ends in the same range message
        // as a number outside the limits.
        const double f = value.is_number() ? value.get<double>() : -1;
        if (f != 0 && !(f >= kMinNewRequestsPerMinute && f <= kMaxNewRequestsPerMinute)) {
            throw DataError(Place(name), "must be 0 or from " +
                                             std::to_string(kMinNewRequestsPerMinute) + " to " +
                                             std::to_string(kMaxNewRequestsPerMinute));
        }
        return f;
    }

    // The objects of a list member, each with its place.
    std::vector<ObjectReader> Objects(const char* name) const {
        std::vector<ObjectReader> objects;
        const json& list = List(name);
        // Each element must be an object, or its reader's constructor throws with the element's
        // place, such as "accounts[2]".
        for (size_t i = 0; i < list.size(); ++i) objects.emplace_back(list[i], Item(name, i));
        return objects;
    }

private:
    // Places grow with the nesting: "accounts[0]" and "pending" give "accounts[0].pending", its
    // third element is "accounts[0].pending[2]", and a bad key there is reported at
    // "accounts[0].pending[2].key".
    std::string Place(const std::string& name) const {
        return m_place.empty() ? name : m_place + "." + name;
    }
    std::string Item(const char* name, size_t index) const {
        return Place(name) + "[" + std::to_string(index) + "]";
    }
    // Treats an absent list as an error, so callers with an optional list test Has beforehand. The
    // reference points into the document.
    const json& List(const char* name) const {
        if (!Has(name)) throw DataError(Place(name), "is missing");
        const json& list = m_object.at(name);
        if (!list.is_array()) throw DataError(Place(name), "must be a list");
        return list;
    }
    static std::string TextAt(const json& value, const std::string& place) {
        if (!value.is_string()) throw DataError(place, "must be a text");
        return value.get<std::string>();
    }

    const json& m_object;
    std::string m_place;
    // Mutable because the const readers add to it.
    mutable std::set<std::string> m_known;
};

// Builds one request list of an account, with arrival times counted back from the model's clock.
std::vector<DevCallRequest> ReadRequests(const std::vector<ObjectReader>& items,
                                         ServiceModel& model) {
    std::vector<DevCallRequest> requests;
    for (const ObjectReader& item : items) {
        DevCallRequest request;
        request.key = item.Text("key");
        request.telNum = item.Text("tel_num");
        // Minutes become seconds: a request with minutes_ago 5 arrived at Now() - 300, and one
        // without the field arrives now.
        request.arrivedAt = model.Now() - item.Whole("minutes_ago", 0, kMaxMinutesAgo, 0) * 60;
        item.RefuseUnknown();
        requests.push_back(request);
    }
    // Oldest first, whatever the order in the file. The sort is stable, so requests with equal
    // arrival times stay in file order: minutes_ago of 1, 5, 5 becomes 5, 5, 1 with the two fives
    // unswapped.
    std::stable_sort(requests.begin(), requests.end(),
                     [](const auto& a, const auto& b) { return a.arrivedAt < b.arrivedAt; });
    return requests;
}

// The fields of an account beside its identity and its request lists. Each reader keeps
// the account's value when the object leaves the field out, so the same readers build an
// account from the file and change one field of a running model.
struct AccountField {
    const char* name;
    bool text;  // a text as it stands; the others are JSON values
    void (*read)(const ObjectReader& item, const char* name, DevAccount& account);
};

// A row added here makes a field both readable from the file and settable at run time, and puts
// its name into the list that SetAccountField shows for an unknown field.
const AccountField kAccountFields[] = {
    {"state", false,
     [](const ObjectReader& item, const char* name, DevAccount& account) {
         account.state = static_cast<int>(item.Whole(name, 0, 1, account.state));
     }},
    {"money", false,
     [](const ObjectReader& item, const char* name, DevAccount& account) {
         account.money = item.Whole(name, -kMaxWhole, kMaxWhole, account.money);
     }},
    {"transfer_num", true,
     [](const ObjectReader& item, const char* name, DevAccount& account) {
         account.transferNum = item.Text(name, account.transferNum);
     }},
    {"transfer_nums", false,
     [](const ObjectReader& item, const char* name, DevAccount& account) {
         account.transferNums = item.Texts(name, account.transferNums);
     }},
    {"promote_count", false,
     [](const ObjectReader& item, const char* name, DevAccount& account) {
         account.promoteCount = item.Whole(name, 0, kMaxWhole, account.promoteCount);
     }},
    {"remain_db_count", false,
     [](const ObjectReader& item, const char* name, DevAccount& account) {
         account.remainDBCount = item.Whole(name, 0, kMaxWhole, account.remainDBCount);
     }},
    {"noti_limit_count", false,
     [](const ObjectReader& item, const char* name, DevAccount& account) {
         account.notiLimitCount = item.Int(name, 0, account.notiLimitCount);
     }},
    {"pass_limit_time", false,
     [](const ObjectReader& item, const char* name, DevAccount& account) {
         account.passLimitTime = item.Int(name, 0, account.passLimitTime);
     }},
    {"thread_interval", false,
     [](const ObjectReader& item, const char* name, DevAccount& account) {
         account.threadInterval = item.Int(name, 0, account.threadInterval);
     }},
    {"popup_prefix", true,
     [](const ObjectReader& item, const char* name, DevAccount& account) {
         account.popupPrefix = item.Text(name, account.popupPrefix);
     }},
    {"popup_index", true,
     [](const ObjectReader& item, const char* name, DevAccount& account) {
         account.popupIndex = item.Text(name, account.popupIndex);
     }},
    {"new_requests_per_minute", false,
     [](const ObjectReader& item, const char* name, DevAccount& account) {
         // Rate has no fallback, so without this test an absent field would reset the account's
         // rate to 0.
         if (item.Has(name)) account.newRequestsPerMinute = item.Rate(name);
     }},
};

// Starts from a default DevAccount, whose values remain for fields left out; only user_id and
// password_hash are required.
DevAccount ReadAccount(const ObjectReader& item, ServiceModel& model) {
    DevAccount account;
    account.userId = item.Text("user_id");
    account.passwordHash = item.Text("password_hash");
    for (const AccountField& field : kAccountFields) field.read(item, field.name, account);
    if (item.Has("pending")) account.pending = ReadRequests(item.Objects("pending"), model);
    if (item.Has("completed")) account.completed = ReadRequests(item.Objects("completed"), model);
    item.RefuseUnknown();
    return account;
}

// The accounts and settings of a parsed file; name stands for the file in the message.
bool FromDocument(const json& data, const std::string& name, ServiceModel& model,
                  std::string& error) {
    try {
        const ObjectReader top(data, "");
        const std::vector<std::string> versions = top.Texts("versions", {"1.0.0.1"});
        const bool maintenance = top.Flag("maintenance", false);
        std::vector<DevAccount> accounts;
        // The list must be there, though it may be empty. All accounts are collected before the
        // model is changed, since a later one may still be refused.
        for (const ObjectReader& item : top.Objects("accounts"))
            accounts.push_back(ReadAccount(item, model));
        top.RefuseUnknown();
        // Nothing of a refused file reaches the model.
        model.SetVersions(versions);
        model.SetMaintenance(maintenance);
        for (DevAccount& account : accounts) model.AddAccount(std::move(account));
    } catch (const DataError& e) {
        error = name + ": " + e.what();
        return false;
    } catch (const json::exception& e) {
        // The readers check every type first; this keeps a slip from ending the server.
        error = name + ": top level: " + jsonread::Reason(e);
        return false;
    }
    return true;
}

}  // namespace

bool LoadServiceModel(const std::string& path, ServiceModel& model, std::string& error) {
    json data;
    if (!jsonread::ParseFile(path, data, error)) {
        error = path + ": " + error;
        return false;
    }
    return FromDocument(data, path, model, error);
}

bool ReadServiceModel(const std::string& text, const std::string& name, ServiceModel& model,
                      std::string& error) {
    json data;
    if (!jsonread::Parse(text, data, error)) {
        error = name + ": " + error;
        return false;
    }
    return FromDocument(data, name, model, error);
}

bool SetAccountField(DevAccount& account, const std::string& fieldName,
                     const std::string& valueText, std::string& error) {
    // The loop does not stop at the match because it also gathers the names for the error message.
    const AccountField* chosen = nullptr;
    std::string names;
    for (const AccountField& field : kAccountFields) {
        if (fieldName == field.name) chosen = &field;
        names += std::string(names.empty() ? "" : ", ") + field.name;
    }
    if (chosen == nullptr) {
        error = "no field " + fieldName + " can be set; the fields: " + names;
        return false;
    }
    // A value that is no JSON is read as a text, so the field's reader names what it wants.
    json value;
    std::string ignored;
    // For money, "4321" parses to a number; for transfer_num it stays the text "4321". For money,
    // "abc" does not parse, becomes a text and is then refused as no whole number.
    if (chosen->text || !jsonread::Parse(valueText, value, ignored)) value = valueText;
    // Wrapped as a one-member object, so the table's reader finds the value just as it would in an
    // account of the file.
    const json object = {{fieldName, value}};
    // The reader works on a copy, so a throw leaves the caller's account untouched.
    DevAccount edited = account;
    try {
        chosen->read(ObjectReader(object, ""), chosen->name, edited);
    } catch (const DataError& e) {
        error = e.what();
        return false;
    }
    account = std::move(edited);
    return true;
}
