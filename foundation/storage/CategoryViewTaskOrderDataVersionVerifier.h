#pragma once
// Records the version of the task order format of CategoryView.OrderData.
// Verifying thread only.

#include "foundation/storage/BlobFormatVersionVerifier.h"

namespace QzTessary {

class CCategoryViewTaskOrderDataVersionVerifier final : public QzGlobal::CBlobFormatVersionVerifier {
 public:
  using CBlobFormatVersionVerifier::CBlobFormatVersionVerifier;
};

}  // namespace QzTessary
