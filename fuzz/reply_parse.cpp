// Every reply parser of the protocol: the header split, the account replies of every
// operation code (and the list-field parsers on their own), the version check and the
// statistics logs, on any reply the 8 192-byte reply buffer can hold.
#include <algorithm>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInput.h"
#include "protocol/AccountProcess.h"
#include "protocol/StatisProcess.h"
#include "protocol/VersionProcess.h"

namespace {

constexpr const char* kCodes[] = {"0201", "0202", "0204", "0205", "0206", "0207",
                                  "0208", "0209", "0210", "0299", "0001", "8101"};
constexpr size_t kMaxReply = 8191;

void ParseAccount(const char* code, const std::string& reply) {
    CAccountProcess account;
    account.m_strCommand = code;
    account.m_vtReqConfNoProcess.resize(1);  // a failed parse must leave lists as they were
    FuzzCheck(account.CBasicInfo::DoParse(reply.c_str()), "the header split succeeds");
    FuzzCheck(account.m_vtField.size() ==
                  static_cast<size_t>(std::count(reply.begin(), reply.end(), '&')) + 1,
              "k separators give k + 1 fields");
    const bool success = account.DoParse();
    FuzzCheck(success == (account.m_strResultCode == "0000"), "only 0000 is a success");
    if (!success)
        FuzzCheck(account.m_vtReqConfNoProcess.size() == 1, "a refused reply keeps the lists");

    CUserTransferNum number;
    account.transferNumParse(number, reply);
    CUserReqConf request;
    account.reqConfParse(request, reply);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const char* code = kCodes[in.Byte() % std::size(kCodes)];
    std::string reply = in.Rest();
    reply = reply.substr(0, std::min(reply.find('\0'), kMaxReply));  // as the buffer holds it

    ParseAccount(code, reply);
    CVersionProcess version;
    version.CBasicInfo::DoParse(reply.c_str());
    version.DoParse();
    CStatisProcess statis;
    statis.m_strCommand = code;
    statis.CBasicInfo::DoParse(reply.c_str());
    statis.DoParse();
    return 0;
}
