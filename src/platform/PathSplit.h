#pragma once

#include <string>
#include <string_view>

#include "platform/Codepage.h"

namespace kuvelo {

struct PathParts {
    std::string directory;  // up to and including the last separator; empty when there is none
    std::string name;       // everything after it
};

// Splits a full path at its last separator: '/' for UTF-8; '\' or ':' for code
// page 932, where the scan steps over the second byte of every double-byte
// character so that such a byte is never taken for a separator.
// directory + name is always the whole path.
PathParts SplitPath(std::string_view path, Codepage codepage = Codepage::Utf8);

std::string DirectoryPart(std::string_view path, Codepage codepage = Codepage::Utf8);
std::string NamePart(std::string_view path, Codepage codepage = Codepage::Utf8);

}  // namespace kuvelo
