// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/api.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

namespace gd::server {
namespace {

namespace fs = std::filesystem;

// siteFile maps a request target to a file below the folder. The root and folders give their
// index.html, a query is dropped, doubled slashes collapse and percent escapes decode. Traversal,
// encoded separators or NUL, symlinks, dot files, missing files, bad escapes and targets not
// starting with a slash are refused.
TEST(SiteFile, ServesOnlyPlainPathsBelowTheFolder) {
  std::string pattern = (fs::temp_directory_path() / "glimmerdome-site-XXXXXX").string();
  // mkdtemp fills in the XXXXXX of pattern in place, so afterwards pattern names the new folder.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path top = pattern;
  const fs::path site = top / "site";
  fs::create_directories(site / "sub");
  std::ofstream(site / "index.html") << "home";
  std::ofstream(site / "sub" / "index.html") << "sub";
  std::ofstream(site / "page.js") << "js";
  std::ofstream(site / ".hidden") << "no";
  std::ofstream(top / "secret.txt") << "outside";
  // The link points at secret.txt outside the folder, so following it would leave the site.
  fs::create_symlink(top / "secret.txt", site / "link.txt");

  struct Case {
    const char* target;
    const char* file;  // nullptr: refused
  };
  const Case cases[] = {
      {"/", "index.html"},
      {"/page.js", "page.js"},
      {"/page.js?v=2", "page.js"},
      {"/sub/", "sub/index.html"},
      {"/sub", "sub/index.html"},
      {"//page.js", "page.js"},
      {"/%70age.js", "page.js"},
      {"/../secret.txt", nullptr},
      {"/sub/../../secret.txt", nullptr},
      {"/%2e%2e/secret.txt", nullptr},
      {"/sub%2f..%2f..%2fsecret.txt", nullptr},
      {"/..%5csecret.txt", nullptr},
      {"/page.js%00.html", nullptr},
      {"/link.txt", nullptr},
      {"/.hidden", nullptr},
      {"/missing", nullptr},
      {"/%zz", nullptr},
      {"/%2", nullptr},
      {"page.js", nullptr},
      {"http://host/page.js", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<fs::path> got = siteFile(site, c.target);
    if (c.file == nullptr) {
      // The message is built only when the check fails, that is when got holds a value, so got->
      // is valid there.
      EXPECT_FALSE(got.has_value()) << c.target << " -> " << got->string();
    } else {
      ASSERT_TRUE(got.has_value()) << c.target;
      // The expected path is canonical, so a hit must come back resolved, with the folder targets
      // ending at sub/index.html.
      EXPECT_EQ(*got, fs::canonical(site / c.file)) << c.target;
    }
  }
  fs::remove_all(top);
}

// The limit is 2 per address per minute, with times in seconds. 60, 61 and 119 share minute 1, so
// the third call is refused, and 120 opens minute 2. A limit of 0 refuses nothing.
TEST(AddressLimiter, CountsEachAddressPerMinute) {
  AddressLimiter limiter(2);
  EXPECT_TRUE(limiter.allow("10.0.0.1", 60));
  EXPECT_TRUE(limiter.allow("10.0.0.1", 61));
  EXPECT_FALSE(limiter.allow("10.0.0.1", 119));
  EXPECT_TRUE(limiter.allow("10.0.0.2", 119));  // another address has its own count
  EXPECT_TRUE(limiter.allow("10.0.0.1", 120));  // the next minute starts again
  AddressLimiter none(0);
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(none.allow("10.0.0.1", 0));
}

}  // namespace
}  // namespace gd::server
