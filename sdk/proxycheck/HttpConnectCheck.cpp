#include <cctype>
#include <string>
#include <string_view>

#include <mbedtls/base64.h>

#include "sdk/proxycheck/CheckRequest.h"

namespace kestrin {
namespace {

// Status lines longer than this are no proxy's answer to CONNECT.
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

// The start of every status line a CONNECT answer may have: '#' stands for
// a digit, and a space or the line's end (CR LF, or a bare LF) follows.
constexpr std::string_view kStatusLineShape = "HTTP/1.# ###";

// Whether the bytes received so far can still begin such a status line.
bool CouldBeStatusLine(std::string_view received) {
  for (size_t i = 0; i < received.size() && i <= kStatusLineShape.size(); ++i) {
    char c = received[i];
    if (i == kStatusLineShape.size()) return c == ' ' || c == '\r' || c == '\n';
    bool fits = kStatusLineShape[i] == '#' ? std::isdigit(static_cast<unsigned char>(c)) != 0
                                            : c == kStatusLineShape[i];
    if (!fits) return false;
  }
  return true;
}

// The code of a head whose status line CouldBeStatusLine accepted whole.
int StatusCode(const std::string& head) {
  return (head[9] - '0') * 100 + (head[10] - '0') * 10 + (head[11] - '0');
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
  // Byte by byte up to the status code's end, so an answer of no HTTP fails
  // without waiting for a head that never ends.
  std::string head;
  while (head.size() <= kStatusLineShape.size()) {
    char byte = 0;
    result = connection.ReceiveExact(&byte, 1);
    if (result != IoResult::kDone) return AnswerFor(result);
    head.push_back(byte);
    if (!CouldBeStatusLine(head)) return kKestrinAnswerFailed;
  }
  // The code is known once its line ends; the headers after it tell the
  // check nothing, and a proxy may be slow to send them or never end them.
  if (head.back() != '\n') {
    result = connection.ReceiveUntil("\n", kMaxResponseHead, head);
    if (result != IoResult::kDone) return AnswerFor(result);
  }
  int code = StatusCode(head);
  return code >= 200 && code < 300 ? kKestrinAnswerWorks : kKestrinAnswerRefused;
}

}  // namespace kestrin
