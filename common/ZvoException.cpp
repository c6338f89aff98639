/*
 * Builds the full message once, at construction, by prefixing the caller's text with the file,
 * line and function.
 */
#include "common/ZvoException.h"

namespace MURMO::COMMON {

ZvoException::ZvoException(const std::string& message, const char* file, int line, const char* function)
    : message(std::string("ZVO exception was thrown in file ") + file + ":" + std::to_string(line) +
              "\nFunction: " + function + "\nMessage: " + message) {}

}  // namespace MURMO::COMMON
