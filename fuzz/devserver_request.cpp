// The development server's request handling on any request text: the completeness test
// the server reads by, the decoding and the answer, against a small service model made
// afresh for every input so an input always meets the same model.
#include <string>

#include "devserver/DevCipher.h"
#include "devserver/RequestHandler.h"
#include "devserver/ServiceModel.h"
#include "fuzz/FuzzCheck.h"

namespace {

// Password "fuzz-pass", a zero salt and one round: the login path runs at full speed.
constexpr const char* kPasswordHash =
    "pbkdf2-sha256$1$00000000000000000000000000000000$"
    "7ac31899da3ad7f4917f226ca00fb3b1ea673e6db812e86a1d94257b93b45f21";

void Populate(CServiceModel& model) {
    CDevAccount account;
    account.strUserID = "demo";
    account.strPasswordHash = kPasswordHash;
    account.strLoginToken = "FUZZTOKEN0000001";
    account.nMoney = 125000;
    account.strTransferNum = "0212345678";
    account.vtTransferNums = {"0212345678", "031-123-4567"};
    model.AddAccount(account);
    model.AddPendingRequest("demo", "01012345678", 12);
    model.SetVersions({"1.0.0.1"});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const CDevCipher cipher(TOLVEX_CIPHER_KEY);
    const std::string raw(reinterpret_cast<const char*>(data), size);
    CServiceModel model;
    Populate(model);
    CRequestHandler handler(model, cipher, [](const std::string&) {});
    CRequestHandler::LooksComplete(raw);
    const CDevRequestRecord record = handler.Decode(raw);
    FuzzCheck(record.strRaw == raw, "the record keeps the bytes received");
    FuzzCheck(!handler.Answer(record).empty(), "every request gets an answer");
    return 0;
}
