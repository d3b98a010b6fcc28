/*
 * Keeps the login between runs, the user id through g_pUserKey and the password through a
 * credential store opened anew for each call. Loading a password turns a missing store or entry
 * into an empty string, so callers test only for that. Failures to save or delete the password are
 * logged and not returned, so the login goes on without them.
 */
#include "screen/SavedLogin.h"

#include "platform/engine/loop/UiEngine.h"
#include "platform/engine/resources/KeyValueStore.h"
#include "platform/log/PlatformLog.h"
#include "platform/store/CredentialStore.h"
#include "screen/ScreenTexts.h"
#include "work/SharedState.h"

namespace saved_login {

namespace {

// Opened per use: the login touches it twice per process, and the data folder is the
// engine's, which a test may point elsewhere between runs.
std::unique_ptr<store::CredentialStore> OpenStore() {
    // The global engine comes first, the singleton is the fallback. With neither there is no
    // writable folder, and the result is null.
    engine::UiEngine* pEngine = g_pUiEngine ? g_pUiEngine : engine::UiEngine::GetInstance();
    if (!pEngine) return nullptr;
    return store::OpenDeviceCredentialStore(pEngine->GetAssetPaths().GetWritablePath());
}

}  // namespace

std::string LoadUserID() {
    return g_pUserKey ? g_pUserKey->GetStringForKey(screen_texts::kSavedUserKey) : std::string();
}

void SaveUserID(const std::string& strUserID) {
    // Without a key-value store the save is skipped silently; only a refused write is logged.
    if (g_pUserKey && !g_pUserKey->SetStringForKey(screen_texts::kSavedUserKey, strUserID))
        PlatformLog("Tolvex: the user id could not be saved");
}

std::string LoadPassword() {
    auto pStore = OpenStore();
    if (!pStore) return {};
    return pStore->Load(screen_texts::kSavedPasswordEntry).value_or(std::string());
}

void SavePassword(const std::string& strPassword) {
    auto pStore = OpenStore();
    if (!pStore || !pStore->Save(screen_texts::kSavedPasswordEntry, strPassword))
        PlatformLog("Tolvex: the password could not be saved");
}

void DeletePassword() {
    auto pStore = OpenStore();
    if (!pStore || !pStore->Delete(screen_texts::kSavedPasswordEntry))
        PlatformLog("Tolvex: the saved password could not be deleted");
}

}  // namespace saved_login
