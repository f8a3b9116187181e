// The token reader, the hand figure loader and the theme list scan over
// arbitrary bytes, each against the plain reading in Reference.h.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Reference.h"
#include "platform/Error.h"
#include "themes/HandFile.h"

#include "Check.h"

using namespace kuvelo;

namespace {

void checkTokens(std::string_view bytes)
{
    ByteSource source(bytes);
    ref::Tokens expected(bytes);
    std::string token;
    for (;;) {
        const bool more = ReadToken(source, token);
        const ref::Token want = expected.next();
        check(more == want.reported);
        check(token == want.text);
        check(token.size() <= kMaxTokenLength);
        if (!more)
            break;
    }
}

void checkLoader(std::string_view bytes, int8_t fill)
{
    // Heap-allocated so that a read or write past byte 1023 meets a red zone.
    auto figure = std::make_unique<HandFigure>();
    figure->fill(fill);
    HandFigure expected = *figure;

    std::string expectedError;
    ref::Tokens tokens(bytes);
    for (size_t i = 0; i < expected.size(); ++i) {
        const ref::Token t = tokens.next();
        const auto value = ref::Integer(t.text);
        if (!value) {
            expectedError = "'" + t.text + "' は整数ではありません";
            break;
        }
        expected[i] = static_cast<int8_t>(static_cast<uint8_t>(*value));
        if (expected[i] == 127)
            break;
    }

    std::string error;
    try {
        LoadHandFigureFromBytes(bytes, *figure);
    } catch (const Error& e) {
        error = e.what();
    }
    check(error == expectedError);
    check(*figure == expected);
}

void checkThemeNames(std::string_view bytes)
{
    std::vector<std::string> expected;
    ref::Tokens tokens(bytes);
    for (;;) {
        const ref::Token t = tokens.next();
        if (!t.reported)
            break;
        if (t.text.empty() || t.text[0] != '[')
            continue;
        std::string name = t.text.substr(0, t.text.size() - 1);
        if (!name.empty())
            name.erase(0, 1);
        if (name != "Default" && std::find(expected.begin(), expected.end(), name) == expected.end())
            expected.push_back(name);
    }
    check(ThemeNamesFromBytes(bytes) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so reading past its end is caught.
    std::unique_ptr<char[]> copy(new char[size ? size : 1]);
    if (size)
        std::memcpy(copy.get(), data, size);
    const std::string_view bytes(copy.get(), size);

    checkTokens(bytes);
    checkLoader(bytes, size ? static_cast<int8_t>(data[0]) : 0);
    checkThemeNames(bytes);
    return 0;
}
