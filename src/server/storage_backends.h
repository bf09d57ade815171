// SPDX-License-Identifier: GPL-3.0-or-later
// The two databases behind Storage, and what they share.
#pragma once
#include <memory>
#include <string>

#include "server/storage.h"

namespace gd::server {

std::unique_ptr<Storage> openSqlite(const std::string& path);
std::unique_ptr<Storage> openPostgres(const std::string& url);

// Now, UTC, as 2026-01-31T12:34:56Z.
std::string utcNow();
// A schema statement with the database's own names for {serial} and {blob}.
std::string withTypes(const std::string& statement, const std::string& serial, const std::string& blob);

}  // namespace gd::server
