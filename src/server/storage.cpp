// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/storage.h"

#include <openssl/evp.h>

#include <cstdio>

#include "server/storage_backends.h"

namespace gd::server {

std::unique_ptr<Storage> openStorage(const std::string& where) {
  // rfind from position 0 tests the prefix, so only strings starting with either scheme go to
  // PostgreSQL.
  if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0) {
    return openPostgres(where);
  }
  return openSqlite(where);
}

std::string contentHash(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // SHA-256 fills 32 of the digest's bytes, giving 64 hex digits below.
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  std::string hex;
  // Two hex digits and snprintf's terminating NUL.
  char two[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    hex += two;
  }
  return hex;
}

std::string utcNow() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  // gmtime_r writes into t rather than a shared static buffer.
  gmtime_r(&now, &t);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &t);
  return text;
}

std::string withTypes(const std::string& statement, const std::string& serial, const std::string& blob) {
  std::string out = statement;
  for (auto [from, to] : {std::pair<std::string, std::string>{"{serial}", serial}, {"{blob}", blob}}) {
    // Every occurrence of each placeholder is replaced, {serial} first.
    for (std::size_t at = out.find(from); at != std::string::npos; at = out.find(from, at)) {
      out.replace(at, from.size(), to);
    }
  }
  return out;
}

}  // namespace gd::server
