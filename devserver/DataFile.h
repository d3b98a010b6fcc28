#pragma once
// Reads a development server data file (JSON: versions, maintenance switch, accounts with
// password hashes, state, money, transfer numbers, call requests and limits) into a model.
#include <cstdint>
#include <string>

#include "control/ControlGrammar.h"
#include "devserver/ServiceModel.h"

// How long ago a call request of the file may have arrived, in minutes: a century.
inline constexpr int64_t kMaxMinutesAgo = kControlMaxMinutesAgo;

// False with a message naming the file and the place when the file cannot be read.
bool LoadServiceModel(const std::string& strPath, CServiceModel& model, std::string& strError);

// Sets one field of an account, as the data file names it ("money", "thread_interval"),
// to a value written as in the file: a text field takes strValue as it stands, the others
// read it as JSON ("4321", "0.5", "[\"0212345678\"]"). A value the file would refuse, or a
// field outside the settable ones (the user id, the password hash and the request lists
// are not), is false with strError saying why, and leaves the account as it was.
bool SetAccountField(CDevAccount& account, const std::string& strField, const std::string& strValue,
                     std::string& strError);

// The same from the text of a data file; strName stands for the file in the message.
bool ReadServiceModel(const std::string& strText, const std::string& strName, CServiceModel& model,
                      std::string& strError);
