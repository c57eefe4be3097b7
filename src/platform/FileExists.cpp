/*
 * Looks the name up once, following links, so a link whose target is gone counts as absent.
 */
#include "platform/FileExists.h"

#include <filesystem>
#include <system_error>

namespace kx9 {

bool FileExists(const std::string& name) {
    if (name.empty()) return false;
    std::error_code error;
    const auto status = std::filesystem::status(name, error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

} // namespace kx9
