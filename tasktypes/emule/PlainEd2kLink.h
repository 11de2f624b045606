#pragma once

// The ed2k link that is parsed, hashed and sent to the engine: a private
// "corvane://" link decoded (empty when it cannot be), any other text as it
// is. The task keeps the link as given. Stateless; any thread.

#include <string>

namespace QzTessary {

std::u16string PlainEd2kLink(const std::u16string& link);

}  // namespace QzTessary
