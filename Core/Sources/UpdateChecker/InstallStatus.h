#pragma once

namespace UpdateChecker {

// Where the download of an offered version stands.
enum class InstallStatus { start, downloading, downloadSuccess, downloadFailed };

} // namespace UpdateChecker
