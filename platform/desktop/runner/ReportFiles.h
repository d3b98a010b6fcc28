#pragma once
// ReportFiles: the pictures and recordings an HTML report shows, each distinct content
// once, however many steps and flows show it. Beside the page they are files named after
// their content (files/SHA256-PREFIX.png); in a single page each is embedded once, in a
// table the page's script takes the pictures from.
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace desktop {

// The folder of the pictures beside the page.
inline constexpr const char* kReportFilesFolder = "files";

class ReportFiles {
public:
    // Files go into `folder`/files/; an empty `folder` embeds them.
    explicit ReportFiles(std::filesystem::path folder);

    // The attributes of an <img> that shows `file` (src="files/..." or data-picture="..."),
    // or empty when it cannot be read.
    std::string ImageSource(const std::filesystem::path& file);
    // The embedded table (a <script type="application/json">), empty beside files.
    std::string EmbeddedTable() const;
    // Removes the files of earlier reports in files/ that this one no longer shows.
    void RemoveUnused();
    // The first file that could not be written, if any.
    const std::string& Error() const { return m_error; }

private:
    std::filesystem::path m_folder;
    std::map<std::string, std::string> m_embedded;  // name: data URI
    std::map<std::string, std::string> m_byPath;    // a file already seen: its attributes
    std::set<std::string> m_written;                // the names of files/ this report shows
    std::string m_error;
};

}  // namespace desktop
