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
bool LoadServiceModel(const std::string& path, ServiceModel& model, std::string& error);

// Sets one field of an account, as the data file names it ("money", "thread_interval"),
// to a value written as in the file: a text field takes `valueText` as it stands, the others
// read it as JSON ("4321", "0.5", "[\"0212345678\"]"). A value the file would refuse, or a
// field outside the settable ones (the user id, the password hash and the request lists
// are not), is false with `error` saying why, and leaves the account as it was.
bool SetAccountField(DevAccount& account, const std::string& fieldName,
                     const std::string& valueText, std::string& error);

// The same from the text of a data file; `name` stands for the file in the message.
bool ReadServiceModel(const std::string& text, const std::string& name, ServiceModel& model,
                      std::string& error);
