#include <cctype>
#include <string>

#include <mbedtls/base64.h>

#include "sdk/proxycheck/CheckRequest.h"

namespace kestrin {
namespace {

// Answers longer than this are no proxy's answer to CONNECT.
constexpr size_t kMaxResponseHead = 8192;

std::string Base64(const std::string& text) {
  size_t needed = 0;
  mbedtls_base64_encode(nullptr, 0, &needed,
                        reinterpret_cast<const unsigned char*>(text.data()), text.size());
  std::string encoded(needed, '\0');
  size_t written = 0;
  mbedtls_base64_encode(reinterpret_cast<unsigned char*>(encoded.data()), encoded.size(),
                        &written, reinterpret_cast<const unsigned char*>(text.data()),
                        text.size());
  encoded.resize(written);
  return encoded;
}

// The status code of "HTTP/1.x NNN ...", or -1 for anything else.
int StatusCode(const std::string& head) {
  if (head.compare(0, 7, "HTTP/1.") != 0 || head.size() < 12 || head[8] != ' ') return -1;
  int code = 0;
  for (size_t i = 9; i < 12; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(head[i]))) return -1;
    code = code * 10 + (head[i] - '0');
  }
  return code;
}

// CR and LF in a header value would start a new header line.
bool HasLineBreak(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

}  // namespace

int RunHttpConnectCheck(ProxyConnection& connection, const CheckRequest& request) {
  if (request.target_host.empty() || HasLineBreak(request.target_host) ||
      HasLineBreak(request.user) || HasLineBreak(request.password)) {
    return kKestrinAnswerFailed;
  }
  std::string authority = request.target_host + ":" + std::to_string(request.target_port);
  std::string message = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n";
  if (!request.user.empty()) {
    message += "Proxy-Authorization: Basic " + Base64(request.user + ":" + request.password) +
               "\r\n";
  }
  message += "\r\n";
  IoResult result = connection.Send(message);
  if (result != IoResult::kDone) return AnswerFor(result);
  std::string head;
  result = connection.ReceiveUntil("\r\n\r\n", kMaxResponseHead, head);
  if (result != IoResult::kDone) return AnswerFor(result);
  int code = StatusCode(head);
  if (code < 0) return kKestrinAnswerFailed;
  return code >= 200 && code < 300 ? kKestrinAnswerWorks : kKestrinAnswerRefused;
}

}  // namespace kestrin
