#include "tools/tolvex-cli/CliReport.h"

#include <algorithm>
#include <array>
#include <vector>

#include "util/MyFormat.h"

namespace {

using nlohmann::json;

json Header(const std::string& strCode, bool bOk, const std::string& strResult,
            const std::string& strText, const std::string& strError) {
    return {{"op", strCode},
            {"ok", bOk},
            {"result_code", strResult},
            {"result_text", strText},
            {"error_text", strError}};
}

// Lists count "9907" (success without data) as an empty success.
bool Filled(const json& report, bool bList) {
    const std::string strCode = report["result_code"];
    return report["ok"] && (strCode == "0000" || (bList && strCode == "9907"));
}

json Requests(const std::vector<CUserReqConf>& vtList) {
    json list = json::array();
    for (const CUserReqConf& r : vtList) {
        list.push_back({{"req_key", r.m_strReqKey},
                        {"req_date", r.m_strReqDate},
                        {"req_time", r.m_strReqTime},
                        {"tel_num", r.m_strTelNum},
                        {"pass_min", r.m_strPassMin}});
    }
    return list;
}

std::string Text(const json& report, const char* pszName) {
    return report.contains(pszName) ? report[pszName].get<std::string>() : std::string();
}

std::string OperationName(const std::string& strCode) {
    static const std::pair<const char*, const char*> sm_names[] = {
        {"0001", "version"},        {"0201", "login"},        {"0202", "state"},
        {"0204", "transfer-list"},  {"0205", "pending"},      {"0206", "completed"},
        {"0207", "set-state"},      {"0208", "set-transfer"}, {"0209", "handle"},
        {"0210", "promote-count"},  {"0299", "time"},         {"8006", "multigame-log"},
        {"8101", "transaction-log"}};
    for (const auto& [pszCode, pszName] : sm_names)
        if (strCode == pszCode) return pszName;
    return "play-log";
}

// One row a request, in columns as wide as their widest entry.
std::string RequestLines(const json& report) {
    std::vector<std::array<std::string, 4>> vtRows;
    std::array<size_t, 4> vtWidth{};
    for (const json& r : report["requests"]) {
        vtRows.push_back({Text(r, "req_key"),
                          CMyFormat::FormatDate(Text(r, "req_date"), "-") + " " +
                              CMyFormat::FormatTime(Text(r, "req_time"), ":"),
                          CMyFormat::FormatTelNum(Text(r, "tel_num"), "-"), Text(r, "pass_min")});
        for (size_t i = 0; i < vtWidth.size(); ++i)
            vtWidth[i] = std::max(vtWidth[i], vtRows.back()[i].size());
    }
    std::string strText;
    for (const auto& row : vtRows) {
        strText += "\n ";
        for (size_t i = 0; i < 3; ++i)
            strText += " " + row[i] + std::string(vtWidth[i] - row[i].size() + 1, ' ');
        // Minutes right-aligned, so their digits line up.
        strText += " " + std::string(vtWidth[3] - row[3].size(), ' ') + row[3] + " min";
    }
    return strText;
}

}  // namespace

json ReportVersion(const CVersionProcess& version, bool bOk) {
    json report = Header("0001", bOk, version.m_strResultCode, version.m_strResultText,
                         version.m_strErrorText);
    if (Filled(report, false)) report["version_flag"] = version.m_strVersionFlag;
    return report;
}

json ReportAccount(const CAccountProcess& a, bool bOk, bool bShowToken) {
    const std::string& strCode = a.m_strCommand;
    json report = Header(strCode, bOk, a.m_strResultCode, a.m_strResultText, a.m_strErrorText);
    const bool bList = strCode == "0204" || strCode == "0205" || strCode == "0206";
    if (!Filled(report, bList)) return report;
    if (strCode == "0201") {
        report["server_time"] = a.m_strServerTime;
        if (bShowToken) report["login_token"] = a.m_strLoginToken;
        report["popup_prefix"] = a.m_strPopupPrefix;
        report["popup_index"] = a.m_strPopupIndex;
    } else if (strCode == "0202") {
        report["now_status"] = a.m_strNowStatus;
        report["remain_pay"] = a.m_strRemainPay;
        report["cur_transfer_num"] = a.m_strCurTransferNum;
        report["req_conf_count"] = a.m_strReqConfCount;
        report["remain_db_count"] = a.m_strRemainDBCount;
        report["noti_limit_count"] = a.m_strNotiLimitCount;
        report["pass_limit_time"] = a.m_strPassLimitTime;
        report["thread_interval"] = a.m_strThreadInterval;
    } else if (strCode == "0204") {
        json list = json::array();
        for (const CUserTransferNum& number : a.m_vtTransferNum) list.push_back(number.m_strNumber);
        report["transfer_nums"] = list;
    } else if (strCode == "0205") {
        report["requests"] = Requests(a.m_vtReqConfNoProcess);
    } else if (strCode == "0206") {
        report["requests"] = Requests(a.m_vtReqConfComplete);
    } else if (strCode == "0210") {
        report["statis_count"] = a.m_strStatisCount;
    } else if (strCode == "0299") {
        report["server_time"] = a.m_strServerTime;
    }
    return report;
}

json ReportStatis(const CStatisProcess& statis, bool bOk) {
    return Header(statis.m_strCommand, bOk, statis.m_strStatisResult, statis.m_strStatisResultText,
                  statis.m_strStatisError);
}

std::string HumanText(const json& report) {
    const std::string strCode = report["op"];
    const std::string strName = OperationName(strCode);
    if (!report["ok"]) return strName + ": failed: " + Text(report, "error_text");
    const std::string strResult = Text(report, "result_code");
    const bool bList = strCode == "0204" || strCode == "0205" || strCode == "0206";
    if (!Filled(report, bList))
        return strName + ": refused: " + strResult + " " + Text(report, "result_text");

    if (strCode == "0001")
        return strName + ": " + (Text(report, "version_flag") == "1" ? "current" : "update needed");
    if (strCode == "0201") {
        std::string strText = strName + ": ok, server time " + Text(report, "server_time");
        if (report.contains("login_token")) strText += ", token " + Text(report, "login_token");
        return strText;
    }
    if (strCode == "0202") {
        return "state: " + std::string(Text(report, "now_status") == "0" ? "stopped" : "running") +
               "\n  money left       " + CMyFormat::FormatComma(Text(report, "remain_pay")) +
               "\n  transfer number  " +
               CMyFormat::FormatTelNum(Text(report, "cur_transfer_num"), "-") +
               "\n  call requests    " + Text(report, "req_conf_count") + "\n  remaining DB     " +
               CMyFormat::FormatComma(Text(report, "remain_db_count")) + "\n  notify at        " +
               Text(report, "noti_limit_count") + " requests or " +
               Text(report, "pass_limit_time") + " min, polling every " +
               Text(report, "thread_interval") + " s";
    }
    if (strCode == "0204") {
        std::string strText =
            "transfer numbers (" + std::to_string(report["transfer_nums"].size()) + "):";
        for (const json& number : report["transfer_nums"])
            strText += "\n  " + CMyFormat::FormatTelNum(number.get<std::string>(), "-");
        return strText;
    }
    if (strCode == "0205" || strCode == "0206") {
        return std::string(strCode == "0205" ? "pending" : "completed") + " call requests (" +
               std::to_string(report["requests"].size()) + "):" + RequestLines(report);
    }
    if (strCode == "0210")
        return "promote count: " + CMyFormat::FormatComma(Text(report, "statis_count"));
    if (strCode == "0299") return "server time: " + Text(report, "server_time");
    return strName + ": ok";
}

std::string FailureHint(const json& report, const std::string& strServer) {
    if (report["ok"]) return "";
    const std::string strError = Text(report, "error_text");
    if (strError.starts_with("NetWork Connect Error") ||
        strError.starts_with("NetWork Create Error"))
        return "no server answers at " + strServer +
               "; start one with tolvex-devserver, or set TOLVEX_SERVER_IP/PORT";
    if (strError.starts_with("NetWork ") || strError.starts_with("Reply Length Error"))
        return "the server at " + strServer +
               " broke off or sent no whole reply; see its log, or try again";
    return "";
}
