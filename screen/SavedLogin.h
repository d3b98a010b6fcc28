#pragma once
// The saved login: the user id in the persistent key-value store, the password in the
// platform's protected credential storage (never in the plain store, never logged).
#include <string>

namespace saved_login {

// Empty when nothing is saved (or the engine's store is not there).
std::string LoadUserID();
void SaveUserID(const std::string& strUserID);

// Empty when no password is saved or the entry cannot be read back.
std::string LoadPassword();
void SavePassword(const std::string& strPassword);
void DeletePassword();

}  // namespace saved_login
