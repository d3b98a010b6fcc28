#pragma once
// One operation's outcome as a JSON object ("op", "ok", "result_code", "result_text",
// "error_text" and the fields the reply filled), and the short human-readable form drawn
// from that object.
#include <nlohmann/json.hpp>
#include <string>

#include "protocol/AccountProcess.h"
#include "protocol/StatisProcess.h"
#include "protocol/VersionProcess.h"

nlohmann::json ReportVersion(const CVersionProcess& version, bool ok);
// showToken: the login reply's token goes into the object (the login command only).
nlohmann::json ReportAccount(const CAccountProcess& account, bool ok, bool showToken);
nlohmann::json ReportStatis(const CStatisProcess& statis, bool ok);

// The login token appears only when the object carries it.
std::string HumanText(const nlohmann::json& report);

// After a failed exchange, what the person at the terminal can do about it, naming the
// server tried ("IP:PORT"); empty when the failure is no matter of reaching the server.
std::string FailureHint(const nlohmann::json& report, const std::string& server);
