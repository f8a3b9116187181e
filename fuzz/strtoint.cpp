// StrToInt, StrToIntDef and ParseInteger over arbitrary text against the plain
// reading of the integer syntax in Reference.h.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Reference.h"
#include "platform/Error.h"
#include "platform/StrToInt.h"

#include "Check.h"

using namespace kuvelo;

namespace {

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<char[]> copy(new char[size ? size : 1]);
    if (size)
        std::memcpy(copy.get(), data, size);
    const std::string_view text(copy.get(), size);

    const auto expected = ref::Integer(text);
    check(ParseInteger(text) == expected);

    try {
        const int32_t value = StrToInt(text);
        check(expected && value == *expected);
    } catch (const Error& e) {
        check(!expected);
        // what() is a C string: a text with a NUL shows up to it.
        const std::string message = "'" + std::string(text) + "' は整数ではありません";
        check(e.what() == message.substr(0, message.find('\0')));
    }

    // Two defaults that no text can hit both of, so a default is told from a value.
    const auto expectedDef = ref::Integer(text, true);
    const int32_t a = StrToIntDef(text, 0x7EADBEEF);
    const int32_t b = StrToIntDef(text, -0x7EADBEEF);
    if (expectedDef) {
        check(a == *expectedDef && b == *expectedDef);
    } else {
        check(a == 0x7EADBEEF && b == -0x7EADBEEF);
    }
    return 0;
}
