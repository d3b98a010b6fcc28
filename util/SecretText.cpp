/*
 * Wiping goes through SecureZero, which covers the string's whole capacity.
 */
#include "util/SecretText.h"

#include "util/SecureZero.h"

void CSecretText::Wipe() {
    SecureZero(m_str);
}
