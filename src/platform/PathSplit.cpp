#include "platform/PathSplit.h"

namespace kuvelo {

namespace {

// Index just past the last separator, 0 when there is none.
size_t nameStart(std::string_view path, Codepage codepage)
{
    size_t start = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        const auto byte = static_cast<unsigned char>(path[i]);
        if (codepage == Codepage::Cp932) {
            if (IsCp932LeadByte(byte)) {
                ++i;  // the trail byte may have the code of '\'
                continue;
            }
            if (byte == '\\' || byte == ':')
                start = i + 1;
        } else if (byte == '/') {
            // No byte of a multi-byte UTF-8 character is below 0x80.
            start = i + 1;
        }
    }
    return start;
}

}  // namespace

std::string DirectoryPart(std::string_view path, Codepage codepage)
{
    return std::string(path.substr(0, nameStart(path, codepage)));
}

std::string NamePart(std::string_view path, Codepage codepage)
{
    return std::string(path.substr(nameStart(path, codepage)));
}

}  // namespace kuvelo
