#include "platform/desktop/script/StepReport.h"

#include <filesystem>

namespace desktop {

bool StepReport::Open(const std::string& dir, std::string& error) {
    std::error_code problem;
    std::filesystem::create_directories(dir, problem);
    const std::string file = (std::filesystem::path(dir) / kStepsFile).string();
    m_out.open(file, std::ios::trunc);
    if (m_out) return true;
    error = "cannot write " + file + (problem ? ": " + problem.message() : "");
    return false;
}

void StepReport::Add(const StepRecord& step) {
    if (!m_out.is_open()) return;
    m_out << StepRecordLine(step) << '\n';
    m_out.flush();
}

}  // namespace desktop
