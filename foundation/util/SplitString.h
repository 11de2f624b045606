#pragma once

// Splitting of wide text at a separator. Stateless; any thread.

#include <string>
#include <vector>

namespace tessary {

// The pieces of `text` between separators, appended to a cleared `pieces`;
// empty pieces only with `keep_empty`, and never one after a final
// separator. An empty text or separator answers 0 and leaves `pieces` as it was.
size_t SplitString(const std::u16string& text, const std::u16string& separator,
                   std::vector<std::u16string>& pieces, bool keep_empty);

}  // namespace tessary
