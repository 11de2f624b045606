#pragma once
// Records the version of the task block format of TaskBase.BlockInfo.
// Verifying thread only.

#include "foundation/storage/BlobFormatVersionVerifier.h"

namespace QzTessary {

class CTaskBlockVersionVerifier final : public QzGlobal::CBlobFormatVersionVerifier {
 public:
  using CBlobFormatVersionVerifier::CBlobFormatVersionVerifier;
};

}  // namespace QzTessary
