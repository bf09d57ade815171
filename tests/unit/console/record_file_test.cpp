// SPDX-License-Identifier: GPL-3.0-or-later
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "console/errors.h"
#include "console/numbers.h"
#include "console/record_file.h"
#include "console/stored_numbers.h"
#include "support/test_console.h"

// No local file system returns EINTR on demand, so these stand in for the C
// library's open, fsync and rename in this test program: while a count is
// set, that many calls fail with EINTR before the real call is made.
namespace {
std::atomic<int> eintrOpens{0}, eintrFsyncs{0}, eintrRenames{0};

bool interrupted(std::atomic<int>& left) {
  if (left.load() <= 0) return false;
  --left;
  errno = EINTR;
  return true;
}

template <class F>
F realCall(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list ap;
    va_start(ap, flags);
    mode = static_cast<mode_t>(va_arg(ap, int));
    va_end(ap);
  }
  if (interrupted(eintrOpens)) return -1;
  static const auto real = realCall<int (*)(const char*, int, ...)>("open");
  return real(path, flags, mode);
}

extern "C" int fsync(int fd) {
  if (interrupted(eintrFsyncs)) return -1;
  static const auto real = realCall<int (*)(int)>("fsync");
  return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
  if (interrupted(eintrRenames)) return -1;
  static const auto real = realCall<int (*)(const char*, const char*)>("rename");
  return real(from, to);
}

namespace gd {
namespace {

namespace fs = std::filesystem;
using test::errorOf;
using test::readFile;
using test::TempDir;
using test::writeFile;

std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}


struct RecordFiles : ::testing::Test {
  TempDir dirA;
  Drives drives;
  void SetUp() override { drives.map('A', dirA.path); }
  fs::path pathA(const char* base) const { return dirA.path / base; }
};

TEST_F(RecordFiles, MissingFileIsCreatedEmptyAndReadsAsZeros) {
  RecordFile f(drives);
  f.open("A:HISCORE.DAT", 29);
  ASSERT_TRUE(fs::exists(pathA("HISCORE.DAT")));
  EXPECT_EQ(fs::file_size(pathA("HISCORE.DAT")), 0u);
  const auto name = f.addField(25);
  const auto score = f.addField(4);
  f.readRecord(1);
  EXPECT_EQ(f.fieldBytes(name), std::string(25, '\0'));
  EXPECT_EQ(unpackSingle(f.fieldBytes(score)), 0.0f);
}

TEST_F(RecordFiles, RecordsAreWrittenAndReadByNumber) {
  {
    // The first RecordFile lives only in this block and is gone before the raw bytes are read back
    // from disk.
    RecordFile f(drives);
    f.open("a:DATA", 6);  // a lower-case letter names the same drive
    const auto text = f.addField(2);
    const auto num = f.addField(4);
    // Records 1 to 3 each hold their digit, padded to two bytes with a space, and the packed
    // number n * 100.
    for (int16_t n = 1; n <= 3; ++n) {
      f.setField(text, std::string(1, static_cast<char>('0' + n)));
      f.setField(num, packSingle(static_cast<float>(n * 100)));
      f.writeRecord(n);
    }
  }
  const std::string raw = readFile(pathA("DATA"));
  // Three records of 6 bytes make 18 bytes, and record 2 starts at byte (2 - 1) * 6 = 6.
  ASSERT_EQ(raw.size(), 18u);
  EXPECT_EQ(raw.substr(6, 6), "2 " + packSingle(200.0f));

  // A second RecordFile reads the records back by number, out of order.
  RecordFile f(drives);
  f.open("A:DATA", 6);
  const auto text = f.addField(2);
  const auto num = f.addField(4);
  f.readRecord(3);
  EXPECT_EQ(f.fieldBytes(text), "3 ");
  EXPECT_EQ(unpackSingle(f.fieldBytes(num)), 300.0f);
  f.readRecord(1);
  EXPECT_EQ(f.fieldBytes(text), "1 ");
}

TEST_F(RecordFiles, RecordPastTheEndIsCompletedWithZeros) {
  writeFile(pathA("SHORT"), "0123456789");
  RecordFile f(drives);
  // With 8-byte records in this 10-byte file, record 2 covers bytes 8 to 15. Only "89" exist
  // there, so the rest reads as zeros. Record 100 lies wholly past the end and reads as all zeros.
  f.open("A:SHORT", 8);
  const auto all = f.addField(8);
  f.readRecord(2);
  EXPECT_EQ(f.fieldBytes(all), bytes({'8', '9', 0, 0, 0, 0, 0, 0}));
  f.readRecord(100);
  EXPECT_EQ(f.fieldBytes(all), std::string(8, '\0'));
  // Writing past the end extends the file.
  f.setField(all, "ABCDEFGH");
  f.writeRecord(3);
  // Record 3 ends at byte 3 * 8 = 24.
  EXPECT_EQ(fs::file_size(pathA("SHORT")), 24u);
}

TEST_F(RecordFiles, SetFieldPadsWithSpacesOrCuts) {
  RecordFile f(drives);
  f.open("A:F", 10);
  const auto first = f.addField(4);
  const auto second = f.addField(6);
  // The second field keeps its embedded zero byte and is padded from 4 to 6 bytes with spaces. An
  // empty value fills the first field with spaces, and a longer one is cut to its width.
  f.setField(second, std::string("xy\0z", 4));
  f.setField(first, "");
  EXPECT_EQ(f.fieldBytes(first), "    ");
  f.setField(first, "ABCDEFG");
  EXPECT_EQ(f.fieldBytes(first), "ABCD");
  EXPECT_EQ(f.fieldBytes(second), std::string("xy\0z  ", 6));  // bytes, not text
}

TEST_F(RecordFiles, FieldWidthsAreChecked) {
  RecordFile f(drives);
  f.open("A:F", 29);
  EXPECT_EQ(f.addField(25).offset, 0);
  // 25 + 5 = 30 overflows the 29-byte record. The refused field takes no room, since the next one
  // still starts at 25.
  EXPECT_EQ(errorOf([&] { f.addField(5); }), "FIELD overflow");
  EXPECT_EQ(f.addField(4).offset, 25);
  // A zero-width field at offset 29 fits exactly, and one byte more does not.
  EXPECT_EQ(f.addField(0).offset, 29);
  EXPECT_EQ(errorOf([&] { f.addField(1); }), "FIELD overflow");
  EXPECT_EQ(errorOf([&] { f.addField(-1); }), "Illegal function call in addField(-1)");
}

TEST_F(RecordFiles, RecordNumbersAreChecked) {
  RecordFile f(drives);
  f.open("A:BIG", 257);
  // Record 0 is a bad record number, while negatives and records too far out are illegal calls.
  // With 257-byte records, record 32641 starts at 32640 * 257 = 8388480 and is accepted. Record
  // 32642 would start at 8388737 and is refused.
  const struct {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[&] { f.readRecord(0); }, "Bad record number"},
      {[&] { f.writeRecord(0); }, "Bad record number"},
      {[&] { f.readRecord(-1); }, "Illegal function call in readRecord(-1)"},
      {[&] { f.writeRecord(-32768); }, "Illegal function call in writeRecord(-32768)"},
      {[&] { f.readRecord(32641); }, "no error"},  // (n - 1) * 257 = 8388480
      {[&] { f.readRecord(32642); }, "Illegal function call in readRecord(32642)"},
      {[&] { f.writeRecord(32642); }, "Illegal function call in writeRecord(32642)"},
  };
  for (const auto& c : cases) EXPECT_EQ(errorOf(c.call), c.message);
  // None of these calls, accepted or refused, put any bytes in the file.
  EXPECT_EQ(fs::file_size(pathA("BIG")), 0u);
}

// A name needs a single drive letter and a colon, then a non-empty base. The base may have no
// slash and no zero byte, may not be "." or "..", and may not run to 300 characters. A well-formed
// name on a drive never mapped, here C, gives Disk not Ready instead.
TEST_F(RecordFiles, FileNamesAreChecked) {
  const struct {
    std::string name;
    const char* message;
  } cases[] = {
      {"HISCORE.DAT", "Bad file name"}, {"1:X", "Bad file name"},    {"A:", "Bad file name"},
      {"A:../X", "Bad file name"},      {"A:a/b", "Bad file name"},  {"A:..", "Bad file name"},
      {"A:.", "Bad file name"},         {std::string("A:X\0Y", 5), "Bad file name"},
      {"AB:X", "Bad file name"},        {"C:X", "Disk not Ready"},   {"A:" + std::string(300, 'n'), "Bad file name"},
  };
  for (const auto& c : cases) {
    RecordFile f(drives);
    EXPECT_EQ(errorOf([&] { f.open(c.name, 10); }), c.message) << c.name;
    // A failed open leaves the RecordFile closed.
    EXPECT_FALSE(f.isOpen());
  }
}

// Drive B is mapped, but its directory does not exist.
TEST_F(RecordFiles, MissingDirectoryIsDiskNotReady) {
  drives.map('B', dirA.path / "nowhere");
  RecordFile f(drives);
  EXPECT_EQ(errorOf([&] { f.open("B:HISCORE.DAT", 29); }), "Disk not Ready");
}

// A named pipe and a directory at the name are each refused as Disk Media Error.
TEST_F(RecordFiles, SomethingOtherThanAFileIsNotOpened) {
  ASSERT_EQ(::mkfifo(pathA("PIPE").c_str(), 0644), 0);
  fs::create_directory(pathA("DIR"));
  RecordFile f(drives);
  EXPECT_EQ(errorOf([&] { f.open("A:PIPE", 10); }), "Disk Media Error");
  EXPECT_EQ(errorOf([&] { f.open("A:DIR", 10); }), "Disk Media Error");
}

// Maps errno values to the disk messages. Permission errors and a bad descriptor read as write
// protection, and space, quota and size limits read as a full disk.
TEST_F(RecordFiles, ErrnoMessages) {
  const struct {
    int err;
    const char* message;
  } cases[] = {
      {ENOENT, "Disk not Ready"},      {ENOTDIR, "Disk not Ready"},     {EACCES, "Disk Write Protect"},
      {EPERM, "Disk Write Protect"},   {EROFS, "Disk Write Protect"},   {EBADF, "Disk Write Protect"},
      {ENOSPC, "Disk full"},           {EDQUOT, "Disk full"},           {EFBIG, "Disk full"},
      {EMFILE, "Too many files"},      {ENFILE, "Too many files"},      {ENAMETOOLONG, "Bad file name"},
      {EIO, "Disk Media Error"},       {EISDIR, "Disk Media Error"},    {ELOOP, "Disk Media Error"},
  };
  for (const auto& c : cases) EXPECT_EQ(diskErrorMessage(c.err), c.message) << c.err;
}

TEST_F(RecordFiles, TooManyOpenFiles) {
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  // dup returns the lowest free descriptor number. Closing it again and setting the soft limit to
  // that number leaves open no number below the limit to use, so the next open fails with EMFILE.
  const int lowestFree = ::dup(0);
  ASSERT_GE(lowestFree, 0);
  ::close(lowestFree);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  RecordFile f(drives);
  const std::string message = errorOf([&] { f.open("A:X", 10); });
  ::setrlimit(RLIMIT_NOFILE, &saved);
  // The limit was restored just before this check, so later tests run with their usual descriptor
  // limit.
  EXPECT_EQ(message, "Too many files");
}

// closeAll closes the files opened through this Drives, here a and b; c was never opened. Reading
// from a file closed this way is a FatalError.
TEST_F(RecordFiles, CloseAllClosesEveryOpenFile) {
  RecordFile a(drives), b(drives), c(drives);
  a.open("A:ONE", 4);
  b.open("A:TWO", 4);
  drives.closeAll();
  EXPECT_FALSE(a.isOpen());
  EXPECT_FALSE(b.isOpen());
  EXPECT_FALSE(c.isOpen());
  a.open("A:ONE", 4);  // a closed file can be opened again
  EXPECT_TRUE(a.isOpen());
  EXPECT_THROW(b.readRecord(1), FatalError);

  // Drives going first closes its files; they outlive it safely.
  auto early = std::make_unique<Drives>();
  early->map('A', dirA.path);
  RecordFile d(*early);
  d.open("A:THREE", 4);
  early.reset();
  EXPECT_FALSE(d.isOpen());
}

// Between beginReplace and commitReplace, writes go to a replacement while the original stays as
// it was. The commit swaps the replacement in whole and keeps the original's permission bits, 0640
// here.
TEST_F(RecordFiles, ReplaceRewritesTheWholeFileAtOnce) {
  RecordFile f(drives);
  f.open("A:HISCORE.DAT", 4);
  const auto all = f.addField(4);
  for (int16_t n = 1; n <= 3; ++n) {
    f.setField(all, std::string(4, static_cast<char>('a' + n - 1)));
    f.writeRecord(n);
  }
  ::chmod(pathA("HISCORE.DAT").c_str(), 0640);
  const auto permsBefore = fs::status(pathA("HISCORE.DAT")).permissions();

  f.beginReplace();
  EXPECT_TRUE(f.replacing());
  f.setField(all, "XXXX");
  f.writeRecord(2);
  f.readRecord(2);  // reads see the new contents
  EXPECT_EQ(f.fieldBytes(all), "XXXX");
  EXPECT_EQ(readFile(pathA("HISCORE.DAT")), "aaaabbbbcccc");  // untouched until the commit
  f.commitReplace();
  EXPECT_FALSE(f.replacing());
  EXPECT_EQ(readFile(pathA("HISCORE.DAT")), "aaaaXXXXcccc");
  EXPECT_EQ(fs::status(pathA("HISCORE.DAT")).permissions(), permsBefore);

  // The file goes on working through the new file.
  f.setField(all, "dddd");
  // After the commit, writes go straight to the file now at the name, with no replace under way.
  f.writeRecord(4);
  EXPECT_EQ(readFile(pathA("HISCORE.DAT")), "aaaaXXXXccccdddd");
  // Nothing else is left in the directory.
  int entries = 0;
  // Exactly one entry shows that no replacement file is left beside the data file.
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dirA.path)) ++entries;
  EXPECT_EQ(entries, 1);
}

// Whether another open of the file could take its lock now.
bool lockFree(const fs::path& path) {
  // A separate open has its own open file description, and flock locks on different descriptions
  // conflict even within one process, so this sees the RecordFile's lock. Closing fd drops any
  // lock just taken.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (fd >= 0) ::close(fd);
  return free;
}

// The lock holds from the read through the rewrite, on the file then named;
// one taken while another rewrite renamed a new file in reads that new file.
TEST_F(RecordFiles, ExclusiveLockSpansARewriteAndFollowsTheNewFile) {
  // second's descriptor is opened on the file as it was, before first's commit renames a new file
  // in.
  RecordFile first(drives), second(drives);
  first.open("A:HISCORE.DAT", 4);
  second.open("A:HISCORE.DAT", 4);  // opened before the first one's rewrite
  const auto all = first.addField(4);
  // second defines the same single 4-byte field, so first's handle all serves for both.
  second.addField(4);
  first.lockExclusive();
  EXPECT_FALSE(lockFree(pathA("HISCORE.DAT")));
  first.beginReplace();
  first.setField(all, "NEW!");
  first.writeRecord(1);
  first.commitReplace();
  EXPECT_FALSE(lockFree(pathA("HISCORE.DAT")));  // the new file comes in locked
  first.unlock();
  EXPECT_TRUE(lockFree(pathA("HISCORE.DAT")));

  // second's lock must end up on the file now at the name, because its read after locking gives
  // first's new record.
  second.lockExclusive();
  EXPECT_FALSE(lockFree(pathA("HISCORE.DAT")));
  second.readRecord(1);
  EXPECT_EQ(second.fieldBytes(all), "NEW!");
  // Closing second releases its lock.
  second.close();
  EXPECT_TRUE(lockFree(pathA("HISCORE.DAT")));
}

// Closing during a replace discards the replacement. The file keeps its committed record, and no
// extra entry remains.
TEST_F(RecordFiles, AbandonedReplaceLeavesTheFileWhole) {
  RecordFile f(drives);
  f.open("A:HISCORE.DAT", 4);
  const auto all = f.addField(4);
  f.setField(all, "keep");
  f.writeRecord(1);
  f.beginReplace();
  f.setField(all, "lost");
  f.writeRecord(1);
  f.close();
  EXPECT_EQ(readFile(pathA("HISCORE.DAT")), "keep");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dirA.path)) ++entries;
  EXPECT_EQ(entries, 1);
}

// Opens `name` with 4-byte records and rewrites it with "XXXX" as record n.
void replaceWithX(RecordFile& f, const std::string& name, int16_t n) {
  f.open(name, 4);
  const auto all = f.addField(4);
  f.beginReplace();
  f.setField(all, "XXXX");
  f.writeRecord(n);
  f.commitReplace();
}

// Counts directory entries, so tests can show that no temporaries remain.
int entriesIn(const fs::path& dir) {
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
  return entries;
}

TEST_F(RecordFiles, ReadOnlyFileIsWriteProtected) {
  writeFile(pathA("HISCORE.DAT"), "keep");
  // Mode 0444 is read-only for every user, yet the file can still be opened and read.
  ASSERT_EQ(::chmod(pathA("HISCORE.DAT").c_str(), 0444), 0);
  RecordFile f(drives);
  f.open("A:HISCORE.DAT", 4);
  const auto all = f.addField(4);
  f.readRecord(1);
  EXPECT_EQ(f.fieldBytes(all), "keep");
  f.setField(all, "lost");
  // Refused even for a user whom the system would let write it.
  EXPECT_EQ(errorOf([&] { f.writeRecord(1); }), "Disk Write Protect");
  EXPECT_EQ(errorOf([&] { f.beginReplace(); }), "Disk Write Protect");
  // A refused beginReplace leaves no replace in progress.
  EXPECT_FALSE(f.replacing());
  f.close();
  EXPECT_EQ(readFile(pathA("HISCORE.DAT")), "keep");
  // The refused attempts changed neither the contents, the permissions nor the directory.
  EXPECT_EQ(fs::status(pathA("HISCORE.DAT")).permissions(), static_cast<fs::perms>(0444));
  EXPECT_EQ(entriesIn(dirA.path), 1);
}

// A file shared through a symbolic link stays shared: the rewrite replaces
// the link's target in the target's directory, and the link stays a link.
TEST_F(RecordFiles, ReplaceThroughALinkReplacesItsTarget) {
  TempDir shared;
  writeFile(shared.path / "scores", "aaaabbbb");
  // The link is relative, so it resolves from the drive's directory to the file in shared.
  fs::create_symlink(fs::relative(shared.path / "scores", dirA.path), pathA("HISCORE.DAT"));
  RecordFile f(drives);
  replaceWithX(f, "A:HISCORE.DAT", 2);
  // The commit replaced the link's target, not the link itself.
  EXPECT_TRUE(fs::is_symlink(pathA("HISCORE.DAT")));
  EXPECT_EQ(readFile(shared.path / "scores"), "aaaaXXXX");
  // The field still holds "XXXX", so writing record 3 extends the target to 12 bytes.
  f.writeRecord(3);
  EXPECT_EQ(readFile(shared.path / "scores"), "aaaaXXXXXXXX");
  EXPECT_EQ(entriesIn(dirA.path), 1);
  EXPECT_EQ(entriesIn(shared.path), 1);
}

// A link whose target is missing is not a missing file to create: nothing is
// created at the target, inside or outside the drive.
TEST_F(RecordFiles, DanglingLinkIsNeverFollowedToCreateAFile) {
  // Both names are links to files that do not exist in elsewhere.
  TempDir elsewhere;
  for (const char* base : {"INSTRUC.TXT", "HISCORE.DAT"}) {
    fs::create_symlink(elsewhere.path / base, pathA(base));
    RecordFile f(drives);
    // The open reports Too many files and creates nothing at the link's target.
    EXPECT_EQ(errorOf([&] { f.open(std::string("A:") + base, 81); }), "Too many files") << base;
    EXPECT_FALSE(f.isOpen());
    EXPECT_FALSE(fs::exists(elsewhere.path / base)) << base;
    EXPECT_TRUE(fs::is_symlink(pathA(base))) << base;
  }
  EXPECT_EQ(entriesIn(elsewhere.path), 0);
}

// Temporaries a killed rewrite left behind are removed when the file is next
// opened: only names of the rewrite's own pattern, and never one that a
// running rewrite still holds.
TEST_F(RecordFiles, StaleTemporariesAreRemovedWhenTheFileIsNextOpened) {
  // Removed names are a dot, the exact base name, a dot and six letters or digits. Kept names lack
  // the leading dot, have five or seven trailing characters, use another base, use other
  // characters or a different case, or are held locked.
  const std::vector<std::string> stale = {".HISCORE.DAT.a1B2c3", ".HISCORE.DAT.zzzzzz"};
  const std::vector<std::string> kept = {"HISCORE.DAT.a1B2c3",  ".HISCORE.DAT.a1B2c",  ".HISCORE.DAT.a1B2c3x",
                                         ".OTHER.DAT.a1B2c3",   ".HISCORE.DAT.a-b_c3", ".HISCORE.DAT.live01",
                                         ".hiscore.dat.a1B2c3"};
  for (const auto& n : stale) writeFile(pathA(n.c_str()), "old");
  for (const auto& n : kept) writeFile(pathA(n.c_str()), "keep");
  fs::create_directory(pathA(".HISCORE.DAT.dir123"));
  // An exclusive flock on a name that fits the pattern, as a running rewrite would hold on its
  // temporary.
  const int live = ::open(pathA(".HISCORE.DAT.live01").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(live, 0);
  ASSERT_EQ(::flock(live, LOCK_EX | LOCK_NB), 0);
  RecordFile f(drives);
  f.open("A:HISCORE.DAT", 29);
  ::close(live);
  // The lock was held through the whole open and released just before these checks.
  for (const auto& n : stale) EXPECT_FALSE(fs::exists(pathA(n.c_str()))) << n;
  for (const auto& n : kept) EXPECT_TRUE(fs::exists(pathA(n.c_str()))) << n;
  EXPECT_TRUE(fs::is_directory(pathA(".HISCORE.DAT.dir123")));
}

TEST_F(RecordFiles, InterruptedCallsAreRetried) {
  writeFile(pathA("HISCORE.DAT"), "aaaabbbb");
  // The first two calls to open fail with EINTR. The open still succeeds, so it retried them.
  eintrOpens = 2;
  RecordFile f(drives);
  const std::string opened = errorOf([&] { f.open("A:HISCORE.DAT", 4); });
  eintrOpens = 0;
  ASSERT_EQ(opened, "no error");
  const auto all = f.addField(4);
  f.beginReplace();
  f.setField(all, "XXXX");
  f.writeRecord(1);
  eintrFsyncs = 2;
  eintrRenames = 2;
  const std::string committed = errorOf([&] { f.commitReplace(); });
  // exchange reads what is left and resets it, so no failure leaks into later calls. Nothing left
  // means the commit made at least two interrupted fsync calls and two interrupted rename calls,
  // and retried each of them.
  const int unusedFsyncs = eintrFsyncs.exchange(0);
  const int unusedRenames = eintrRenames.exchange(0);
  EXPECT_EQ(committed, "no error");
  EXPECT_EQ(unusedFsyncs, 0);
  EXPECT_EQ(unusedRenames, 0);
  EXPECT_EQ(readFile(pathA("HISCORE.DAT")), "XXXXbbbb");
  EXPECT_EQ(entriesIn(dirA.path), 1);
}

// Real disk conditions on small tmpfs mounts, in a mount namespace of this
// test process so nothing shows outside it. Skipped where mounting is not
// allowed (the errno table above still covers the messages).
bool privateMounts() {
  // Enters a new mount namespace once per process and makes every mount in it private, so tmpfs
  // mounts made later do not propagate outside. Without the privilege for this it stays false, and
  // the mount tests skip.
  static const bool ok = ::unshare(CLONE_NEWNS) == 0 &&
                         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  return ok;
}

// Mounts a tmpfs with the given options and flags on a fresh temporary directory, and mounted
// records whether that worked.
struct TmpfsDrive {
  TmpfsDrive(const char* options, unsigned long flags) {
    // dir is declared before mounted and built before this body runs, so its path already exists.
    mounted = privateMounts() && ::mount("tmpfs", dir.path.c_str(), "tmpfs", flags, options) == 0;
  }
  ~TmpfsDrive() {
    // The destructor body runs before the member dir is destroyed, so the mount is detached before
    // the directory is removed.
    if (mounted) ::umount2(dir.path.c_str(), MNT_DETACH);
  }
  // Remounts the same tmpfs read-only, keeping the files already written to it.
  bool remountReadOnly() const {
    return ::mount(nullptr, dir.path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  TempDir dir;
  bool mounted = false;
};

TEST_F(RecordFiles, ReadOnlyDiskIsWriteProtected) {
  // The disk is mounted read-only from the start, so the missing file cannot be created.
  TmpfsDrive ro("size=64k", MS_RDONLY);
  if (!ro.mounted) GTEST_SKIP() << "cannot mount here";
  drives.map('B', ro.dir.path);
  RecordFile f(drives);
  EXPECT_EQ(errorOf([&] { f.open("B:HISCORE.DAT", 29); }), "Disk Write Protect");
}

TEST_F(RecordFiles, FileOnReadOnlyDiskCanBeReadButNotWritten) {
  TmpfsDrive disk("size=64k", 0);
  if (!disk.mounted) GTEST_SKIP() << "cannot mount here";
  writeFile(disk.dir.path / "INSTRUC.TXT", "hello");
  // The file was written while the disk was writable; only then is the disk made read-only.
  ASSERT_TRUE(disk.remountReadOnly());
  drives.map('B', disk.dir.path);
  RecordFile f(drives);
  f.open("B:INSTRUC.TXT", 5);
  const auto all = f.addField(5);
  f.readRecord(1);
  EXPECT_EQ(f.fieldBytes(all), "hello");
  EXPECT_EQ(errorOf([&] { f.writeRecord(1); }), "Disk Write Protect");
  EXPECT_EQ(errorOf([&] { f.beginReplace(); }), "Disk Write Protect");
}

TEST_F(RecordFiles, FullDisk) {
  // This is a 16 KiB disk with 4096-byte records, and records 1 and 2 take 8192 bytes of it.
  TmpfsDrive disk("size=16k", 0);
  if (!disk.mounted) GTEST_SKIP() << "cannot mount here";
  drives.map('B', disk.dir.path);
  RecordFile f(drives);
  f.open("B:HISCORE.DAT", 4096);
  const auto all = f.addField(4096);
  f.setField(all, std::string(4096, 'k'));
  f.writeRecord(1);
  f.writeRecord(2);

  // A rewrite that runs out of room leaves the file as it was and no temp file.
  f.beginReplace();
  f.setField(all, std::string(4096, 'n'));
  std::string message;
  // errorOf gives "no error" when nothing was thrown. That result is cleared, so the loop goes on
  // until the first real error or record 8.
  for (int16_t n = 1; n <= 8 && message.empty(); ++n) {
    message = errorOf([&] { f.writeRecord(n); });
    if (message == "no error") message.clear();
  }
  EXPECT_EQ(message, "Disk full");
  // The failed write ends the replace, leaving the original 8192 bytes of 'k' and no temporary.
  EXPECT_FALSE(f.replacing());
  EXPECT_EQ(readFile(disk.dir.path / "HISCORE.DAT"), std::string(8192, 'k'));
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(disk.dir.path)) ++entries;
  EXPECT_EQ(entries, 1);

  // Plain writes fail the same way once the disk is full.
  message.clear();
  // Plain writes from record 3 on fill the disk until one of them fails.
  for (int16_t n = 3; n <= 8 && message.empty(); ++n) {
    message = errorOf([&] { f.writeRecord(n); });
    if (message == "no error") message.clear();
  }
  EXPECT_EQ(message, "Disk full");
}

// The rewrite keeps the bytes it does not replace without copying the whole
// file: a 1 GiB sparse file is rewritten on a 1 MiB disk and stays sparse.
TEST_F(RecordFiles, ReplaceOfASparseFileCopiesOnlyItsData) {
  // A 1 GiB file with 8 bytes of data at its start and 4 at its end, on a 1 MiB disk. A full copy
  // could not fit, so the rewrite succeeding shows that only the data was copied.
  TmpfsDrive disk("size=1m", 0);
  if (!disk.mounted) GTEST_SKIP() << "cannot mount here";
  const fs::path path = disk.dir.path / "HISCORE.DAT";
  constexpr int64_t kSize = int64_t{1} << 30;
  writeFile(path, "aaaabbbb");
  {
    std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(kSize - 4);
    out.write("TAIL", 4);
  }
  drives.map('B', disk.dir.path);
  RecordFile f(drives);
  replaceWithX(f, "B:HISCORE.DAT", 1);
  f.close();
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, kSize);
  // st_blocks counts 512-byte units, so less than 64 KiB allocated means the holes stayed holes.
  EXPECT_LT(st.st_blocks * 512, 64 * 1024);
  std::ifstream in(path, std::ios::binary);
  char head[8], tail[4];
  in.read(head, 8);
  in.seekg(kSize - 4);
  in.read(tail, 4);
  EXPECT_EQ(std::string(head, 8), "XXXXbbbb");
  EXPECT_EQ(std::string(tail, 4), "TAIL");
  EXPECT_EQ(entriesIn(disk.dir.path), 1);
}

// ---- Stored forms ----

TEST(StoredReal, KnownValues) {
  // Each value must pack to exactly these four bytes and unpack from them back to the same value.
  const struct {
    float value;
    std::string stored;
  } cases[] = {
      {0.0f, bytes({0, 0, 0, 0})},
      {1.0f, bytes({0x00, 0x00, 0x00, 0x81})},
      {-1.0f, bytes({0x00, 0x00, 0x80, 0x81})},
      {10.0f, bytes({0x00, 0x00, 0x20, 0x84})},
      {-10.0f, bytes({0x00, 0x00, 0xA0, 0x84})},
      {250.0f, bytes({0x00, 0x00, 0x7A, 0x88})},
      {300.0f, bytes({0x00, 0x00, 0x16, 0x89})},
      {12345.0f, bytes({0x00, 0xE4, 0x40, 0x8E})},
      {49999.0f, bytes({0x00, 0x4F, 0x43, 0x90})},
      {99999.0f, bytes({0x80, 0x4F, 0x43, 0x91})},
      {0.5f, bytes({0x00, 0x00, 0x00, 0x80})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(packSingle(c.value), c.stored) << c.value;
    EXPECT_EQ(unpackSingle(c.stored), c.value) << c.value;
  }
  // Negative zero stores as plain zero.
  EXPECT_EQ(packSingle(-0.0f), bytes({0, 0, 0, 0}));
}

TEST(StoredReal, ExponentZeroMeansZero) {
  // With the fourth byte zero, the other three bytes do not matter.
  for (const std::string& b : {bytes({0, 0, 0x96, 0}), bytes({0xFF, 0xFF, 0xFF, 0}), bytes({1, 2, 3, 0})}) {
    EXPECT_EQ(unpackSingle(b), 0.0f);
  }
  // Only the first four bytes count.
  EXPECT_EQ(unpackSingle(bytes({0, 0, 0, 0x81, 0x55})), 1.0f);
}

TEST(StoredReal, WholeNumbersUpTo2To24RoundTrip) {
  // Every number up to 2^17, then a sample of every binade up to 2^24 with
  // the values on both sides of each power of two.
  std::vector<int32_t> values;
  // A single holds every whole number up to 2^24 = 16777216 exactly. So each value here, with
  // either sign, must come through a pack and unpack unchanged.
  for (int32_t i = 1; i <= 131072; ++i) values.push_back(i);
  for (int32_t i = 131072; i <= 16777216; i += 61) values.push_back(i);
  for (int p = 17; p <= 24; ++p) {
    for (int32_t d = -3; d <= 3; ++d) values.push_back((1 << p) + d);
  }
  for (int32_t i : values) {
    // For p = 24, the values 2^24 + 1 to 2^24 + 3 lie past that exact range and are skipped.
    if (i > 16777216) continue;
    const auto v = static_cast<float>(i);
    ASSERT_EQ(unpackSingle(packSingle(v)), v) << i;
    ASSERT_EQ(unpackSingle(packSingle(-v)), -v) << i;
  }
}

TEST(StoredReal, ValuesBeyondTheStoredRangeAreClamped) {
  // (2 - 2^-23) * 2^126 is the largest value the stored form holds. It is below 2^127, so larger
  // singles must clamp to it.
  const float largest = std::ldexp(2.0f - std::ldexp(1.0f, -23), 126);  // about 1.7E+38
  const std::string top = bytes({0xFF, 0xFF, 0x7F, 0xFF});
  EXPECT_EQ(packSingle(largest), top);
  EXPECT_EQ(unpackSingle(top), largest);
  EXPECT_EQ(formatNumber(unpackSingle(top)), " 1.701412E+38");
  // 2^127, the largest single and infinity all clamp to the top bytes, and negatives keep their
  // sign.
  for (float big : {std::ldexp(1.0f, 127), std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(packSingle(big), top) << big;
    EXPECT_EQ(packSingle(-big), bytes({0xFF, 0xFF, 0xFF, 0xFF})) << big;
  }
  EXPECT_EQ(packSingle(std::numeric_limits<float>::quiet_NaN()), bytes({0, 0, 0, 0}));
}

TEST(StoredReal, ExponentsBelowTheNormalSinglesComeOutNearest) {
  // Stored exponents 1 and 2 are 2^-128 and 2^-127: subnormal singles.
  EXPECT_EQ(unpackSingle(bytes({0, 0, 0, 1})), std::ldexp(1.0f, -128));
  EXPECT_EQ(unpackSingle(bytes({0, 0, 0x40, 2})), std::ldexp(1.5f, -127));
  EXPECT_EQ(unpackSingle(bytes({1, 0, 0, 1})), std::ldexp(1.0f, -128));  // rounded to the nearest
  EXPECT_EQ(packSingle(std::ldexp(1.0f, -128)), bytes({0, 0, 0, 1}));
  EXPECT_EQ(packSingle(std::ldexp(1.5f, -127)), bytes({0, 0, 0x40, 2}));
  // The smallest normal single, 2^-126, takes stored exponent 3.
  EXPECT_EQ(packSingle(std::numeric_limits<float>::min()), bytes({0, 0, 0, 3}));
  EXPECT_EQ(packSingle(std::ldexp(1.0f, -129)), bytes({0, 0, 0, 0}));  // below the smallest stored
  EXPECT_EQ(formatNumber(unpackSingle(bytes({0, 0, 0, 1}))), " 2.938736E-39");
  // Their exact values need up to two bits more than a subnormal single holds.
  const struct {
    std::string stored;
    const char* shown;
  } exact[] = {
      {bytes({0, 0, 0, 1}), " 2.938736E-39"},       {bytes({3, 0, 0, 2}), " 5.877474E-39"},
      {bytes({0xFF, 0xFF, 0x7F, 1}), " 5.877471E-39"}, {bytes({0xFF, 0xFF, 0xFF, 1}), "-5.877471E-39"},
      {bytes({0, 0, 0x96, 0}), " 0"},                {bytes({0x80, 0x4F, 0x43, 0x91}), " 99999"},
  };
  // Each stored form must format to the digits of its exact value, which a rounded subnormal
  // single could miss. Ordinary values such as 99999 come out the same either way.
  for (const auto& c : exact) EXPECT_EQ(formatNumber(unpackSingleExact(c.stored)), c.shown) << c.shown;
}

// Covers every combination of the upper two bytes, each with the lower two bytes all zeros or all
// ones, for 65536 * 2 cases. None may unpack to infinity or NaN, and the all-ones cases must also
// format.
TEST(StoredReal, NoFourBytesGiveInfinityOrNaN) {
  for (int b3 = 0; b3 < 256; ++b3) {
    for (int b2 = 0; b2 < 256; ++b2) {
      for (int low : {0x00, 0xFF}) {
        const float v = unpackSingle(bytes({low, low, b2, b3}));
        ASSERT_TRUE(std::isfinite(v)) << b2 << " " << b3;
        if (low == 0xFF) {
          ASSERT_NO_THROW(formatNumber(v));
        }
      }
    }
  }
}

TEST(StoredInteger, LowByteFirst) {
  const struct {
    std::string stored;
    int16_t value;
  } cases[] = {
      {bytes({1, 0}), 1}, {bytes({0, 1}), 256}, {bytes({0xFF, 0x7F}), 32767},
      {bytes({0, 0x80}), -32768}, {bytes({0xFF, 0xFF}), -1}, {bytes({0x34, 0x12, 0x99}), 0x1234},
  };
  // The stored integer is two bytes, low byte first, read as a signed 16-bit value. Bytes after
  // the second are ignored.
  for (const auto& c : cases) EXPECT_EQ(unpackInt16(c.stored), c.value);
}

TEST(StoredForms, TooFewBytesAreIllegal) {
  // Fewer bytes than the form needs is an illegal function call that names the count.
  EXPECT_EQ(errorOf([] { unpackSingle("abc"); }), "Illegal function call in unpackSingle of 3 bytes");
  EXPECT_EQ(errorOf([] { unpackInt16("a"); }), "Illegal function call in unpackInt16 of 1 bytes");
}

}  // namespace
}  // namespace gd
