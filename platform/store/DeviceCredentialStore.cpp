// The desktop's device store: the encrypted file store. A phone build puts the key
// store implementation in its place (see CredentialStore.h).
#include "platform/store/CredentialStore.h"
#include "platform/store/FileCredentialStore.h"

namespace store {

std::unique_ptr<CredentialStore> OpenDeviceCredentialStore(
    const std::filesystem::path& dataFolder) {
    return std::make_unique<FileCredentialStore>(dataFolder);
}

}  // namespace store
