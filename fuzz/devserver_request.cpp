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

void Populate(ServiceModel& model) {
    DevAccount account;
    account.userId = "demo";
    account.passwordHash = kPasswordHash;
    account.loginToken = "FUZZTOKEN0000001";
    account.money = 125000;
    account.transferNum = "0212345678";
    account.transferNums = {"0212345678", "031-123-4567"};
    model.AddAccount(account);
    model.AddPendingRequest("demo", "01012345678", 12);
    model.SetVersions({"1.0.0.1"});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const DevCipher cipher(TOLVEX_CIPHER_KEY);
    const std::string raw(reinterpret_cast<const char*>(data), size);
    ServiceModel model;
    Populate(model);
    RequestHandler handler(model, cipher, [](const std::string&) {});
    RequestHandler::LooksComplete(raw);
    const DevRequestRecord record = handler.Decode(raw);
    FuzzCheck(record.raw == raw, "the record keeps the bytes received");
    FuzzCheck(!handler.Answer(record).empty(), "every request gets an answer");
    return 0;
}
