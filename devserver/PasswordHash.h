#pragma once
// Account passwords of the development server are kept only as salted PBKDF2-SHA256
// hashes: "pbkdf2-sha256$ITERATIONS$SALT$HASH", salt and hash in hex.
#include <string>

std::string HashPassword(const std::string& password);
// False for a wrong password and for a malformed hash text.
bool CheckPassword(const std::string& password, const std::string& hash);
