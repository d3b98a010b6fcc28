#pragma once
// The exchange every operation shares: one request over a fresh connection, the reply in
// an 8 192-byte buffer, split into the header record. Also the check that keeps request
// fields from carrying the protocol's separators.
#include <initializer_list>
#include <string>

#include "protocol/BasicInfo.h"

// Every reply is read into a buffer of this size; a longer one fails the exchange.
inline constexpr size_t kReplyBufferSize = 8192;

// Error texts of requests refused before anything is sent.
inline constexpr const char* kFieldErrorText = "Request Field Error (a field holds & or ^)";
inline constexpr const char* kLengthErrorText = "Request Length Error (body over 496 bytes)";

// False with strErrorText set to the transport's text when the exchange failed;
// otherwise the reply is split into header.
bool ExchangeRequest(const std::string& strRequest, CBasicInfo& header, std::string& strErrorText);

// True when no field holds "&" or "^", which would shift the fields the server reads.
bool FieldsAreClean(std::initializer_list<const std::string*> fields);
