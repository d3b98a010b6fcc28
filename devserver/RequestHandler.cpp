/*
 * Turns a raw request into a reply or a refusal, with one table of request shapes behind each
 * step. LooksComplete judges from the text alone whether reading can stop, Decode opens an
 * encrypted body, and Answer checks the decoded text against the table before it picks the method
 * for the code. Those methods index the fields without checking their number, because Answer has
 * already done so. Accounts are read and changed through the ServiceModel, whose lock is held
 * while an EditAccount callback runs. Replies are text joined by "&", with the result code first.
 */
#include "devserver/RequestHandler.h"

#include <algorithm>
#include <cstdio>

#include "devserver/PasswordHash.h"

namespace {

// Field counts include the empty field behind a trailing "&".
struct OpShape {
    const char* code;
    // "0299&0000&ID&" splits into four: the code, 0000, ID and the empty one.
    size_t fields;
    bool trailing;
    // The text after the first "&" is hex, so the fields can be counted only after Decode.
    bool encrypted;
};

// A code added here without a branch in Answer is merely acknowledged if it starts with 8;
// otherwise it ends in the last else of AnswerAccount.
constexpr OpShape kShapes[] = {
    {"0001", 3, false, false}, {"0201", 5, true, true},   {"0202", 5, true, false},
    {"0204", 5, true, false},  {"0205", 5, true, false},  {"0206", 5, true, false},
    {"0207", 6, true, true},   {"0208", 6, true, true},   {"0209", 6, true, true},
    {"0210", 5, true, false},  {"0299", 4, true, false},  {"8001", 16, true, false},
    {"8002", 16, true, false}, {"8003", 16, true, false}, {"8004", 16, true, false},
    {"8005", 16, true, false}, {"8006", 12, true, false}, {"8101", 6, true, false},
};

const OpShape* FindShape(const std::string& code) {
    for (const OpShape& shape : kShapes)
        if (code == shape.code) return &shape;
    return nullptr;
}

// Keeps empty fields, so n separators give n + 1 fields: "a&&b&" becomes "a", "", "b", "". The
// field counts in kShapes rely on this.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t pos = text.find(separator, start);
        if (pos == std::string::npos) break;
        fields.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
    fields.push_back(text.substr(start));
    return fields;
}

// Lets a number be compared whatever its punctuation: "010-1234-5678" gives "01012345678".
std::string Digits(const std::string& text) {
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits += c;
    return digits;
}

std::string ListReply(const std::vector<std::string>& items) {
    if (items.empty()) return "9907&no data";
    std::string reply = "0000&ok";
    for (const std::string& item : items) reply += "&" + item;
    return reply;
}

}  // namespace

RequestHandler::RequestHandler(ServiceModel& model, const DevCipher& cipher, LogFn log)
    : m_model(model), m_cipher(cipher), m_log(std::move(log)) {}

bool RequestHandler::LooksComplete(const std::string& raw) {
    const size_t amp = raw.find('&');
    if (amp == std::string::npos) return false;
    const OpShape* shape = FindShape(raw.substr(0, amp));
    if (shape == nullptr || !shape->trailing) return false;  // nothing marks their end
    if (shape->encrypted) {
        // The hex must fill whole 16-byte blocks of 32 digits. "0201&" with 64 digits has size 69
        // and amp 4, so 69 - 4 - 1 = 64 passes. Only the length is tested here; Decode finds out
        // whether the body decrypts.
        const size_t hex = raw.size() - amp - 1;
        return hex > 0 && hex % 32 == 0;
    }
    // One more than the separators is the count Split would give. Too many fields also look whole,
    // so that Answer can refuse them instead of the server waiting for more.
    const auto separators = static_cast<size_t>(std::count(raw.begin(), raw.end(), '&'));
    return raw.back() == '&' && separators + 1 >= shape->fields;
}

bool RequestHandler::KnowsCode(const std::string& code) {
    return FindShape(code) != nullptr;
}

DevRequestRecord RequestHandler::Decode(const std::string& raw) const {
    DevRequestRecord record;
    record.raw = raw;
    record.text = raw;
    const size_t amp = raw.find('&');
    // Without an "&" amp is npos, and the whole text becomes the code.
    record.code = raw.substr(0, amp);
    const OpShape* shape = FindShape(record.code);
    std::string body;
    if (shape != nullptr && shape->encrypted && amp != std::string::npos &&
        m_cipher.DecryptHex(raw.substr(amp + 1), body)) {
        // Strips the padding spaces, so that the closing "&" is the last character Answer sees.
        // For a body of spaces alone, npos + 1 wraps to 0 and everything is erased.
        body.erase(body.find_last_not_of(' ') + 1);
        record.text = record.code + "&" + body;
        record.decrypted = true;
    }
    return record;
}

std::string RequestHandler::Refuse(const std::string& code, const char* result,
                                   const std::string& reason) {
    m_log("devserver: " + code + " refused with " + result + ": " + reason);
    return std::string(result) + "&" + reason;
}

std::string RequestHandler::Answer(const DevRequestRecord& record) {
    const std::string& code = record.code;
    const OpShape* shape = FindShape(code);
    // Must come first: the checks below read the shape. A known code also means the text is not
    // empty, which text.back() needs.
    if (shape == nullptr) return Refuse(code, kResultUnknownCode, "unknown operation code");
    if (shape->encrypted && !record.decrypted)
        return Refuse(code, kResultMalformed, "encrypted body cannot be decrypted");
    const std::string& text = record.text;
    if (shape->trailing && text.back() != '&')
        return Refuse(code, kResultMalformed, "missing trailing &");
    const std::vector<std::string> fields = Split(text, '&');
    if (fields.size() != shape->fields) {
        return Refuse(code, kResultMalformed,
                      "wrong field count " + std::to_string(fields.size()) + ", expected " +
                          std::to_string(shape->fields));
    }
    // Index 1 exists because the smallest count in kShapes is 3.
    if (fields[1] != "0000") return Refuse(code, kResultMalformed, "field 1 is not 0000");

    if (code == "0001") return AnswerVersion(fields);
    if (code == "0201") return AnswerLogin(fields);
    if (code == "0299") return AnswerTime(fields);
    if (code[0] == '8') return "0000&ok";  // statistics logs are only acknowledged
    return AnswerAccount(code, fields);
}

std::string RequestHandler::AnswerVersion(const std::vector<std::string>& fields) {
    if (m_model.Maintenance()) return "9999&maintenance";
    const std::vector<std::string> versions = m_model.Versions();
    const bool current = std::find(versions.begin(), versions.end(), fields[2]) != versions.end();
    return current ? "0000&ok&1" : "0000&ok&0";
}

std::string RequestHandler::AnswerLogin(const std::vector<std::string>& fields) {
    const std::string& userId = fields[2];
    // The hash check is slow on purpose; it runs outside the model's lock.
    const std::optional<DevAccount> account = m_model.Account(userId);
    if (!account) {
        m_log("devserver: 0201 refused with 0001: unknown user id");
        return "0001&unknown user id";
    }
    if (!CheckPassword(fields[3], account->passwordHash)) {
        m_log("devserver: 0201 refused with 0002: wrong password for " + userId);
        return "0002&wrong password";
    }
    // Replaces the token of an earlier login, which AnswerAccount then refuses.
    const std::string token = m_model.NewLoginToken();
    std::string reply;
    m_model.EditAccount(userId, [&](DevAccount& edited) {
        edited.loginToken = token;
        reply = "0000&ok&" + m_model.ServerTime() + "&" + token + "&" + edited.popupPrefix + "&" +
                edited.popupIndex;
    });
    m_log("devserver: 0201 " + userId + " logged in");
    return reply;
}

// The request carries no token, only a user id. The empty callback serves to learn whether the
// account exists.
std::string RequestHandler::AnswerTime(const std::vector<std::string>& fields) {
    if (!m_model.EditAccount(fields[2], [](DevAccount&) {}))
        return Refuse("0299", kResultBadToken, "unknown user id");
    return "0000&ok&" + m_model.ServerTime();
}

std::string RequestHandler::AnswerAccount(const std::string& code,
                                          const std::vector<std::string>& fields) {
    const std::string& token = fields[3];
    std::string reply;
    std::string refusal;
    bool tokenOk = false;
    // The callback runs under the model's lock, so it only notes the outcome in the three
    // variables above; refusing and logging wait until the lock is released. A return inside it
    // leaves the callback, not this method.
    m_model.EditAccount(fields[2], [&](DevAccount& account) {
        // Before the first login the stored token is empty, and an empty field must not match it.
        tokenOk = !account.loginToken.empty() && account.loginToken == token;
        if (!tokenOk) return;
        if (code == "0202") {
            // Running, with no money, no transfer number, two pending requests and the other
            // defaults, this gives "0000&ok&1&0&&2&0&5&30&60". Text beyond 255 characters is cut.
            char sz[256];
            std::snprintf(sz, sizeof(sz), "0000&ok&%d&%lld&%s&%zu&%lld&%d&%d&%d", account.state,
                          static_cast<long long>(account.money), account.transferNum.c_str(),
                          account.pending.size(), static_cast<long long>(account.remainDBCount),
                          account.notiLimitCount, account.passLimitTime, account.threadInterval);
            reply = sz;
        } else if (code == "0204") {
            reply = ListReply(account.transferNums);
        } else if (code == "0205" || code == "0206") {
            std::vector<std::string> items;
            for (const DevCallRequest& request :
                 code == "0205" ? account.pending : account.completed) {
                // "^" separates the parts of one request, since "&" already separates the
                // requests.
                items.push_back(request.key + "^" + m_model.RequestDate(request) + "^" +
                                m_model.RequestTime(request) + "^" + request.telNum + "^" +
                                std::to_string(m_model.PassMinutes(request)));
            }
            reply = ListReply(items);
        } else if (code == "0207") {
            if (fields[4] != "0" && fields[4] != "1") {
                refusal = "service state must be 0 or 1";
                return;
            }
            // EditAccount updates arrivals again after this callback, so 1 schedules the first
            // arrival and 0 cancels the next.
            account.state = fields[4] == "1" ? 1 : 0;
            reply = "0000&ok";
        } else if (code == "0208") {
            const auto it =
                std::find_if(account.transferNums.begin(), account.transferNums.end(),
                             [&](const std::string& num) { return Digits(num) == fields[4]; });
            // An entry without digits would equal an empty field, hence the separate test.
            if (fields[4].empty() || it == account.transferNums.end()) {
                refusal = "transfer number not allowed";
                return;
            }
            // Stores the list's own spelling, punctuation included, not the digits sent.
            account.transferNum = *it;
            reply = "0000&ok";
        } else if (code == "0209") {
            if (!CompletePending(account, fields[4])) {
                refusal = "unknown call request key";
                return;
            }
            reply = "0000&ok";
        } else {  // "0210"
            reply = "0000&ok&" + std::to_string(account.promoteCount);
        }
    });
    // Also reached when the account does not exist, because the callback never ran.
    if (!tokenOk) return Refuse(code, kResultBadToken, "unknown user id or login token");
    if (!refusal.empty()) return Refuse(code, kResultRefused, refusal);
    return reply;
}
