/*
 * Joins program name, version and commit; an empty commit text becomes "unknown".
 */
#include "version/BuildVersion.h"

#include "version/BuildCommit.h"

std::string BuildVersionLine(const std::string& strProgram) {
    const std::string strCommit = TOLVEX_BUILD_COMMIT;
    return strProgram + " " + TOLVEX_VERSION_NAME + " (commit " +
           (strCommit.empty() ? "unknown" : strCommit) + ")";
}
