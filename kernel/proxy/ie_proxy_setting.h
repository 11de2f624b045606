#pragma once

// The system's proxy setting, read once when the object is made: one record
// each for HTTP, FTP, HTTPS and SOCKS, empty where the system names none.
// The system's answer is a space-separated list of pieces; a piece
// "http=", "https=", "ftp=" or "socks=" fills that record (a SOCKS record
// always has type 1), a piece without a prefix fills HTTP, FTP and HTTPS
// with an HTTP proxy and ends the list, "gopher=" is ignored. An entry is
// "[scheme://]server:port": scheme http gives an HTTP proxy, ftp an FTP
// proxy, none the record's own kind, any other none at all; an entry without
// a port, or with one above 65535, is dropped. User and password come with
// the answer. Any thread; one object is used by one thread.

#include "kernel/proxy/ProxyInfoRecord.h"
#include "platform/sysproxy/SystemProxy.h"

namespace qz::win32 {

class ie_proxy_setting {
 public:
  ie_proxy_setting();
  // From a given answer of the system.
  explicit ie_proxy_setting(const tessary::platform::SystemProxySetting& answer);

  void get_http_proxy(ie_proxy_info& out) const { out = http_; }
  void get_ftp_proxy(ie_proxy_info& out) const { out = ftp_; }
  void get_https_proxy(ie_proxy_info& out) const { out = https_; }
  void get_socks_proxy(ie_proxy_info& out) const { out = socks_; }

 private:
  void load(const tessary::platform::SystemProxySetting& answer);

  // Immutable after construction.
  ie_proxy_info http_;
  ie_proxy_info ftp_;
  ie_proxy_info https_;
  ie_proxy_info socks_;
};

}  // namespace qz::win32
