#pragma once
// Reads a development server data file (JSON: versions, maintenance switch, accounts with
// password hashes, state, money, transfer numbers, call requests and limits) into a model.
#include <string>

#include "devserver/ServiceModel.h"

// False with a message naming the file and the place when the file cannot be read.
bool LoadServiceModel(const std::string& strPath, CServiceModel& model, std::string& strError);

// The same from the text of a data file; strName stands for the file in the message.
bool ReadServiceModel(const std::string& strText, const std::string& strName,
                      CServiceModel& model, std::string& strError);
