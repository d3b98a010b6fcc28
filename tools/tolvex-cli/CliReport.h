#pragma once
// One operation's outcome as a JSON object ("op", "ok", "result_code", "result_text",
// "error_text" and the fields the reply filled), and the short human-readable form drawn
// from that object.
#include <nlohmann/json.hpp>
#include <string>

#include "protocol/AccountProcess.h"
#include "protocol/StatisProcess.h"
#include "protocol/VersionProcess.h"

nlohmann::json ReportVersion(const CVersionProcess& version, bool bOk);
nlohmann::json ReportAccount(const CAccountProcess& account, bool bOk);
nlohmann::json ReportStatis(const CStatisProcess& statis, bool bOk);

// bShowToken: print the login token (the login command itself).
std::string HumanText(const nlohmann::json& report, bool bShowToken);
