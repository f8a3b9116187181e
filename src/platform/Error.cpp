/*
 * Fills a message template: only the first "%s" is replaced; without one the argument is dropped.
 */
#include "platform/Error.h"

namespace kuvelo {

Error Error::format(std::string_view templ, std::string_view argument)
{
    std::string text(templ);
    if (auto at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, argument);
    return Error(text);
}

}  // namespace kuvelo
