#pragma once

#include <string>
#include <string_view>

#include "platform/Codepage.h"

namespace kuvelo {

// A full path split at its last separator: '/' for UTF-8; '\' or ':' for code
// page 932, where the scan steps over the second byte of every double-byte
// character so that such a byte is never taken for a separator. The directory
// part ends with that separator (empty when there is none), the name part is
// everything after it; together they are always the whole path.
std::string DirectoryPart(std::string_view path, Codepage codepage = Codepage::Utf8);
std::string NamePart(std::string_view path, Codepage codepage = Codepage::Utf8);

}  // namespace kuvelo
