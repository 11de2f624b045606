/*
 * Sorts curl's results into the engine's failure codes and picks out those after which a resumed
 * download can start over.
 */
#include "sdk/engine/http/HttpErrors.h"

#include "sdk/include/DownloadEngineControl.h"

namespace brevix::http {

// An HTTP 404 is passed on as 404, and an FTP reply 550 as 550. Without a status from 400 to 599
// the same results give the general transfer code.
uint32_t FailureCode(CURLcode result, long status) {
  switch (result) {
    case CURLE_HTTP_RETURNED_ERROR:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_LOGIN_DENIED:
      // The server's own refusal, when it gave one.
      return status >= 400 && status <= 599 ? static_cast<uint32_t>(status) : kBrevixFailureTransfer;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return kBrevixFailureConnect;
    case CURLE_OPERATION_TIMEDOUT:
      return kBrevixFailureStalled;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
      return kBrevixFailureTls;
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return kBrevixFailureRedirects;
    case CURLE_WRITE_ERROR:
      return kBrevixErrorFile;
    default:
      return kBrevixFailureTransfer;
  }
}

// A request from byte 500 can get 416 when the entity has 500 bytes or fewer. The offset is not
// known here, so the caller must check that it was not zero.
bool CallsForStartOver(CURLcode result, long status) {
  return result == CURLE_FTP_COULDNT_USE_REST || result == CURLE_RANGE_ERROR ||
         (result == CURLE_HTTP_RETURNED_ERROR && status == 416);
}

}  // namespace brevix::http
