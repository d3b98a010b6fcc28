/*
 * Turns the outcome of a request into a JSON report, and that report into text for a person. The
 * Report functions copy fields out of a process object after its exchange; HumanText and
 * FailureHint read only the report, so the JSON and the text rest on the same data. Three outcomes
 * are kept apart throughout: the exchange failed (ok is false), the server answered with a
 * refusing result code, or it answered with data. Data fields are added only in the last case, and
 * HumanText applies the same test before it reads them.
 */
#include "tools/tolvex-cli/CliReport.h"

#include <algorithm>
#include <array>
#include <vector>

#include "util/MyFormat.h"

namespace {

using nlohmann::json;

// Each report starts from these five keys, which is why the functions below index "op", "ok" and
// "result_code" without asking whether they exist. On a const json, operator[] with a missing key
// is undefined behaviour.
json Header(const std::string& code, bool ok, const std::string& result, const std::string& text,
            const std::string& error) {
    return {{"op", code},
            {"ok", ok},
            {"result_code", result},
            {"result_text", text},
            {"error_text", error}};
}

// Lists count "9907" (success without data) as an empty success.
bool Filled(const json& report, bool isList) {
    // With "9907" a pending list is filled and shows zero requests, while a state query with the
    // same code counts as refused and gets no data fields.
    const std::string code = report["result_code"];
    return report["ok"] && (code == "0000" || (isList && code == "9907"));
}

json Requests(const std::vector<CUserReqConf>& requests) {
    // An explicit array, so that no requests come out as [] and not as null.
    json list = json::array();
    for (const CUserReqConf& r : requests) {
        list.push_back({{"req_key", r.m_strReqKey},
                        {"req_date", r.m_strReqDate},
                        {"req_time", r.m_strReqTime},
                        {"tel_num", r.m_strTelNum},
                        {"pass_min", r.m_strPassMin}});
    }
    return list;
}

// An absent key reads as empty text. A key that is present must hold a string, since get throws on
// another type; "ok" and the lists are therefore read in other ways.
std::string Text(const json& report, const char* name) {
    return report.contains(name) ? report[name].get<std::string>() : std::string();
}

std::string OperationName(const std::string& code) {
    static const std::pair<const char*, const char*> kOperations[] = {
        {"0001", "version"},        {"0201", "login"},        {"0202", "state"},
        {"0204", "transfer-list"},  {"0205", "pending"},      {"0206", "completed"},
        {"0207", "set-state"},      {"0208", "set-transfer"}, {"0209", "handle"},
        {"0210", "promote-count"},  {"0299", "time"},         {"8006", "multigame-log"},
        {"8101", "transaction-log"}};
    for (const auto& [opCode, opName] : kOperations)
        if (code == opCode) return opName;
    // The play log has several codes, 8001 to 8005 on the command line, so it is the fallback and
    // not a table row. A new operation needs its own row, or it will be reported under this name.
    return "play-log";
}

// One row a request, in columns as wide as their widest entry.
std::string RequestLines(const json& report) {
    // Two passes: the first formats the cells and finds the column widths, the second pads them.
    // The widths must be taken from the formatted text, because separators make dates and numbers
    // longer than the raw fields.
    std::vector<std::array<std::string, 4>> rows;
    std::array<size_t, 4> widths{};
    for (const json& r : report["requests"]) {
        rows.push_back({Text(r, "req_key"),
                        CMyFormat::FormatDate(Text(r, "req_date"), "-") + " " +
                            CMyFormat::FormatTime(Text(r, "req_time"), ":"),
                        CMyFormat::FormatTelNum(Text(r, "tel_num"), "-"), Text(r, "pass_min")});
        for (size_t i = 0; i < widths.size(); ++i)
            widths[i] = std::max(widths[i], rows.back()[i].size());
    }
    std::string text;
    for (const auto& row : rows) {
        // The line break comes first because the text is appended to a heading that ends in a
        // colon; with no rows the heading stands alone.
        text += "\n ";
        for (size_t i = 0; i < 3; ++i)
            text += " " + row[i] + std::string(widths[i] - row[i].size() + 1, ' ');
        // Minutes right-aligned, so their digits line up.
        text += " " + std::string(widths[3] - row[3].size(), ' ') + row[3] + " min";
    }
    return text;
}

}  // namespace

json ReportVersion(const CVersionProcess& version, bool ok) {
    json report = Header("0001", ok, version.m_strResultCode, version.m_strResultText,
                         version.m_strErrorText);
    if (Filled(report, false)) report["version_flag"] = version.m_strVersionFlag;
    return report;
}

// The operation code held in the object picks the fields to copy, so it must still be the code of
// the request being reported. Operations without data of their own, such as "0207" to "0209", end
// with the header alone.
json ReportAccount(const CAccountProcess& a, bool ok, bool showToken) {
    const std::string& code = a.m_strCommand;
    json report = Header(code, ok, a.m_strResultCode, a.m_strResultText, a.m_strErrorText);
    const bool isList = code == "0204" || code == "0205" || code == "0206";
    if (!Filled(report, isList)) return report;
    if (code == "0201") {
        report["server_time"] = a.m_strServerTime;
        // The token enters the report only on request, and HumanText prints it whenever it is
        // there, so this flag governs both kinds of output.
        if (showToken) report["login_token"] = a.m_strLoginToken;
        report["popup_prefix"] = a.m_strPopupPrefix;
        report["popup_index"] = a.m_strPopupIndex;
    } else if (code == "0202") {
        report["now_status"] = a.m_strNowStatus;
        report["remain_pay"] = a.m_strRemainPay;
        report["cur_transfer_num"] = a.m_strCurTransferNum;
        report["req_conf_count"] = a.m_strReqConfCount;
        report["remain_db_count"] = a.m_strRemainDBCount;
        report["noti_limit_count"] = a.m_strNotiLimitCount;
        report["pass_limit_time"] = a.m_strPassLimitTime;
        report["thread_interval"] = a.m_strThreadInterval;
    } else if (code == "0204") {
        json list = json::array();
        for (const CUserTransferNum& number : a.m_vtTransferNum) list.push_back(number.m_strNumber);
        report["transfer_nums"] = list;
    } else if (code == "0205") {
        report["requests"] = Requests(a.m_vtReqConfNoProcess);
    } else if (code == "0206") {
        report["requests"] = Requests(a.m_vtReqConfComplete);
    } else if (code == "0210") {
        report["statis_count"] = a.m_strStatisCount;
    } else if (code == "0299") {
        report["server_time"] = a.m_strServerTime;
    }
    return report;
}

json ReportStatis(const CStatisProcess& statis, bool ok) {
    return Header(statis.m_strCommand, ok, statis.m_strStatisResult, statis.m_strStatisResultText,
                  statis.m_strStatisError);
}

// The order of the tests matters. A failed exchange shows the local error text, a refusal shows
// the server's code and text, and only then may the branches below index "transfer_nums" or
// "requests", which exist in filled reports alone.
std::string HumanText(const json& report) {
    const std::string code = report["op"];
    const std::string name = OperationName(code);
    if (!report["ok"]) return name + ": failed: " + Text(report, "error_text");
    const std::string result = Text(report, "result_code");
    const bool isList = code == "0204" || code == "0205" || code == "0206";
    if (!Filled(report, isList))
        return name + ": refused: " + result + " " + Text(report, "result_text");

    // Only flag "1" counts as current; "0", "2" and an empty flag all read as "update needed".
    if (code == "0001")
        return name + ": " + (Text(report, "version_flag") == "1" ? "current" : "update needed");
    if (code == "0201") {
        std::string text = name + ": ok, server time " + Text(report, "server_time");
        if (report.contains("login_token")) text += ", token " + Text(report, "login_token");
        return text;
    }
    if (code == "0202") {
        // Any status other than "0" is shown as running, an empty one included.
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
    if (code == "0204") {
        std::string text =
            "transfer numbers (" + std::to_string(report["transfer_nums"].size()) + "):";
        for (const json& number : report["transfer_nums"])
            text += "\n  " + CMyFormat::FormatTelNum(number.get<std::string>(), "-");
        return text;
    }
    if (code == "0205" || code == "0206") {
        return std::string(code == "0205" ? "pending" : "completed") + " call requests (" +
               std::to_string(report["requests"].size()) + "):" + RequestLines(report);
    }
    if (code == "0210")
        return "promote count: " + CMyFormat::FormatComma(Text(report, "statis_count"));
    if (code == "0299") return "server time: " + Text(report, "server_time");
    // Reached by the operations that return no data to show: the three changes and the statistics
    // logs.
    return name + ": ok";
}

// Gives advice for failed exchanges only. A refusal has ok set, since the server did answer, and
// gets an empty hint.
std::string FailureHint(const json& report, const std::string& server) {
    if (report["ok"]) return "";
    const std::string error = Text(report, "error_text");
    // Has to be tested before the general "NetWork " prefix below, which matches these two texts
    // as well. "NetWork Recv Error code(0)" falls through to the second hint, because there a
    // connection had been made.
    if (error.starts_with("NetWork Connect Error") || error.starts_with("NetWork Create Error"))
        return "no server answers at " + server +
               "; start one with tolvex-devserver, or set TOLVEX_SERVER_IP/PORT";
    if (error.starts_with("NetWork ") || error.starts_with("Reply Length Error"))
        return "the server at " + server +
               " broke off or sent no whole reply; see its log, or try again";
    // Other errors get no hint, so a caller should expect an empty string even after a failure.
    return "";
}
