/*
 * Saves files through replaceFileSafely and reads them back under a size limit, each time in a
 * temporary folder made for the test. After a save the tests look at the content and often at the
 * folder's list of names as well, since a forgotten temporary or an unwanted backup shows up there
 * and not in the target. Failures are brought about from outside, by a size limit, a folder or
 * FIFO in the way, looping links or an overlong name, and the old content must survive them. The
 * last tests fix how the names of backups and temporaries are cut to fit the file system.
 */
#include "platform/safe_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "file_size_limit.hpp"
#include "message_of.hpp"
#include "platform/utf8.hpp"
#include "temp_folder.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;

using test::TempFolder;

TEST(SafeFile, ReplacesContentAndKeepsBackupWhenAsked) {
  TempFolder folder;
  const fs::path target = folder.path / "plan.pelk";
  replaceFileSafely(target, "first");
  EXPECT_EQ(readFileBytes(target, 100), "first");
  EXPECT_FALSE(fs::exists(folder.path / "plan.pelk.bak"));

  // The backup holds what the target had just before this save, so "first" moves to plan.pelk.bak
  // while "second" takes its place.
  replaceFileSafely(target, "second", {.keepBackup = true});
  EXPECT_EQ(readFileBytes(target, 100), "second");
  EXPECT_EQ(readFileBytes(folder.path / "plan.pelk.bak", 100), "first");
  EXPECT_EQ(folder.names().size(), 2u);  // no temporary file left behind
}

TEST(SafeFile, FailedWriteLeavesOldFileAndNoTemporary) {
  // A file-size limit makes the write itself fail (EFBIG), for root as for anyone.
  TempFolder folder;
  const fs::path target = folder.path / "plan.pelk";
  replaceFileSafely(target, "precious bytes");
  // 100000 bytes cannot fit under 4096, but the 14 old bytes can, so a backup could be written in
  // full before the save fails. The count of one name below therefore also demands that no such
  // backup stays behind.
  test::withFileSizeLimit(4096, [&] {
    EXPECT_THROW(replaceFileSafely(target, std::string(100000, 'x'), {.keepBackup = true}),
                 std::runtime_error);
  });
  EXPECT_EQ(readFileBytes(target, 100), "precious bytes");
  EXPECT_EQ(folder.names().size(), 1u);  // neither a temporary nor a backup
}

TEST(SafeFile, FailedRenameLeavesOldFileAndNoTemporary) {
  // A folder in the target's place makes the final rename fail after the temporary is written;
  // this runs as root too.
  TempFolder folder;
  const fs::path target = folder.path / "taken";
  fs::create_directory(target);
  // The child shows that the folder is left with its content, and not emptied or removed to make
  // room for the file.
  fs::create_directory(target / "child");
  EXPECT_THROW(replaceFileSafely(target, "new"), std::runtime_error);
  EXPECT_TRUE(fs::is_directory(target / "child"));
  EXPECT_EQ(folder.names().size(), 1u);
}

TEST(SafeFile, WriteToMissingFolderFails) {
  TempFolder folder;
  EXPECT_THROW(replaceFileSafely(folder.path / "no" / "file", "x"), std::runtime_error);
}

TEST(SafeFile, ReadRefusesOversizedFile) {
  TempFolder folder;
  replaceFileSafely(folder.path / "f", "0123456789");
  // The limit is inclusive: ten bytes pass a limit of 10, and a limit of 9 refuses the file
  // instead of returning its first nine bytes.
  EXPECT_EQ(readFileBytes(folder.path / "f", 10), "0123456789");
  EXPECT_THROW(readFileBytes(folder.path / "f", 9), std::runtime_error);
  EXPECT_THROW(readFileBytes(folder.path / "missing", 9), std::runtime_error);
}

// With a start position of 0, rfind can match at index 0 alone, so a prefix found later in the
// text does not count.
bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// fs::status follows symbolic links, so for a link this gives the mode of the file it leads to.
fs::perms modeOf(const fs::path& path) { return fs::status(path).permissions(); }

TEST(SafeFile, OnlyRegularFilesAreReadOrReplaced) {
  TempFolder folder;
  const fs::path fifo = folder.path / "fifo.pelk";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path directory = folder.path / "folder.pelk";
  fs::create_directory(directory);
  for (const fs::path& target : {fifo, directory}) {
    SCOPED_TRACE(target.filename());
    // Opening a FIFO to copy it into the backup would wait for a writer for ever.
    EXPECT_TRUE(startsWith(messageOf([&] { replaceFileSafely(target, "new", {.keepBackup = true}); }),
                           "Cannot create"));
    EXPECT_EQ(readRegularFile(target, 100).failure, ReadFailure::notRegularFile);
    EXPECT_THROW(readFileBytes(target, 100), std::runtime_error);
  }
  // Both must still be what they were, and the two names alone show that the refused saves left
  // neither a backup nor a temporary. Lists compared with names() are written in alphabetical
  // order.
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_empty(directory));
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"fifo.pelk", "folder.pelk"}));

  EXPECT_EQ(readRegularFile(folder.path / "missing", 100).failure, ReadFailure::cannotOpen);
  const fs::path file = folder.write("ten", std::string_view("0123456789"));
  EXPECT_EQ(readRegularFile(file, 10).bytes, "0123456789");
  EXPECT_EQ(readRegularFile(file, 9).failure, ReadFailure::tooLarge);
  // An empty file is a successful read with no bytes, so a caller has to look at failure and
  // cannot take empty bytes as a sign of an error.
  EXPECT_EQ(readRegularFile(folder.write("empty", std::string_view()), 9).failure, ReadFailure::none);
}

TEST(SafeFile, NewFileAndBackupKeepThePreviousPermissions) {
  TempFolder folder;
  const fs::path target = folder.path / "plan.pelk";
  // The mask belongs to the whole process, so it is set to a known value here and put back at the
  // end. With 022 taken away, 0666 becomes the 0644 expected below.
  const mode_t oldMask = umask(022);
  replaceFileSafely(target, "new file");
  EXPECT_EQ(modeOf(target), fs::perms(0644));  // a new file follows the creation mask
  // None of these modes is 0644, so a replacement that merely followed the mask would be noticed.
  // From the second round on, a backup with the previous round's mode is already there: 0600 has
  // to become 0640, then 0604.
  for (const auto mode : {fs::perms(0600), fs::perms(0640), fs::perms(0604)}) {
    SCOPED_TRACE(static_cast<int>(mode));
    fs::permissions(target, mode);
    replaceFileSafely(target, "again", {.keepBackup = true});
    EXPECT_EQ(modeOf(target), mode);
    EXPECT_EQ(modeOf(folder.path / "plan.pelk.bak"), mode);
  }
  umask(oldMask);
}

TEST(SafeFile, SymbolicLinksAreWrittenThrough) {
  TempFolder folder;
  fs::create_directory(folder.path / "real");
  const fs::path real = folder.path / "real" / "plan.pelk";
  replaceFileSafely(real, "old");
  // This link is relative and so counts from the folder that holds it, while the next one is
  // absolute; following chain.pelk to the real file needs both kinds resolved.
  fs::create_symlink("real/plan.pelk", folder.path / "link.pelk");
  fs::create_symlink(folder.path / "link.pelk", folder.path / "chain.pelk");

  replaceFileSafely(folder.path / "chain.pelk", "new", {.keepBackup = true});
  EXPECT_TRUE(fs::is_symlink(folder.path / "chain.pelk"));
  EXPECT_TRUE(fs::is_symlink(folder.path / "link.pelk"));
  EXPECT_EQ(readFileBytes(real, 100), "new");
  // The backup belongs beside the real file, not beside the link that was named in the call. The
  // list of names below confirms that nothing was added next to the links.
  EXPECT_EQ(readFileBytes(folder.path / "real" / "plan.pelk.bak", 100), "old");
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"chain.pelk", "link.pelk", "real"}));

  // A dangling link creates the file it names.
  fs::create_symlink("real/later.pelk", folder.path / "dangling.pelk");
  // There is no old content behind the link, so asking for a backup must not make the save fail.
  replaceFileSafely(folder.path / "dangling.pelk", "created", {.keepBackup = true});
  EXPECT_TRUE(fs::is_symlink(folder.path / "dangling.pelk"));
  EXPECT_EQ(readFileBytes(folder.path / "real" / "later.pelk", 100), "created");

  // Each link names the other, so following them reaches no file; the save has to give up with an
  // error instead of going round for ever.
  fs::create_symlink("loop-b", folder.path / "loop-a");
  fs::create_symlink("loop-a", folder.path / "loop-b");
  EXPECT_TRUE(startsWith(messageOf([&] { replaceFileSafely(folder.path / "loop-a", "x"); }),
                         "Cannot create"));
}

TEST(SafeFile, TheBackupReplacesWhateverHasItsNameAndNeverFollowsIt) {
  struct Case {
    const char* name;
    void (*plant)(const fs::path& backup, const fs::path& victim);
  };
  // Each entry would betray a backup written through it in its own way: the first would overwrite
  // the victim, the second would create victim-new, which the list of names would show, and the
  // FIFO would block a plain open for writing while nobody reads.
  const Case cases[] = {
      {"link to another file",
       [](const fs::path& b, const fs::path& v) { fs::create_symlink(v, b); }},
      {"dangling link",
       [](const fs::path& b, const fs::path& v) { fs::create_symlink(v.string() + "-new", b); }},
      {"fifo", [](const fs::path& b, const fs::path&) { ASSERT_EQ(mkfifo(b.c_str(), 0600), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path target = folder.path / "plan.pelk";
    const fs::path backup = folder.path / "plan.pelk.bak";
    const fs::path victim = folder.write("victim", std::string_view("not yours"));
    replaceFileSafely(target, "old");
    // Planted after the first save, which asks for no backup and so leaves the name free; the
    // second save then meets the planted entry with "old" to back up.
    c.plant(backup, victim);
    replaceFileSafely(target, "new", {.keepBackup = true});
    EXPECT_EQ(readFileBytes(target, 100), "new");
    EXPECT_FALSE(fs::is_symlink(backup));
    EXPECT_EQ(readFileBytes(backup, 100), "old");
    EXPECT_EQ(readFileBytes(victim, 100), "not yours");
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"plan.pelk", "plan.pelk.bak", "victim"}));
  }

  // A folder cannot be replaced by the backup: the save is refused and says why.
  TempFolder folder;
  const fs::path target = folder.path / "plan.pelk";
  replaceFileSafely(target, "old");
  fs::create_directory(folder.path / "plan.pelk.bak");
  EXPECT_EQ(messageOf([&] { replaceFileSafely(target, "new", {.keepBackup = true}); }),
            "Cannot back up " + target.string() + ": a folder named plan.pelk.bak is in the way.");
  // The refusal has to come before the target is replaced, or the old content would be lost
  // without a backup.
  EXPECT_EQ(readFileBytes(target, 100), "old");
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"plan.pelk", "plan.pelk.bak"}));
}

TEST(SafeFile, ALinkOfAnotherUserIsFollowedOnlyInThatUsersFolder) {
  // Only root can give a link to another user; the other cases run for anyone.
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to make links owned by another user";
  }
  constexpr uid_t kOther = 65534;
  TempFolder folder;
  const fs::path victim = folder.write("victim", std::string_view("not yours"));
  const fs::path theirs = folder.path / "theirs";
  fs::create_directory(theirs);
  ASSERT_EQ(chown(theirs.c_str(), kOther, kOther), 0);
  // lchown changes the link itself, where chown would follow it and give the victim away. The path
  // is returned so that one link can be the destination of the next.
  auto linkOf = [&](const fs::path& link, const fs::path& to, uid_t owner) {
    fs::create_symlink(to, link);
    EXPECT_EQ(lchown(link.c_str(), owner, owner), 0);
    return link;
  };
  struct Case {
    const char* name;
    fs::path link;
    bool followed;
  };
  // Building this table creates the links. In the second case the inner call runs first, giving
  // ours.pelk, then hop.pelk, then the victim: the first link is root's own, and the refusal has
  // to come from checking the second.
  const Case cases[] = {
      {"planted in our folder", linkOf(folder.path / "planted.pelk", victim, kOther), false},
      {"planted behind our own link",
       linkOf(folder.path / "ours.pelk", linkOf(folder.path / "hop.pelk", victim, kOther), 0),
       false},
      {"owned by the folder's owner", linkOf(theirs / "plan.pelk", victim, kOther), true},
  };
  // The followed case must stay last. It writes its own name into the shared victim, and the cases
  // before it expect to find "not yours" there.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string message = messageOf([&] { replaceFileSafely(c.link, c.name); });
    EXPECT_EQ(readFileBytes(victim, 100), c.followed ? c.name : "not yours");
    if (!c.followed) {
      EXPECT_TRUE(startsWith(message, "Cannot create")) << message;
    }
    EXPECT_TRUE(fs::is_symlink(c.link));
  }
}

TEST(SafeFile, LeftoverTemporariesOfEarlierRunsGoAtTheNextSave) {
  TempFolder folder;
  const fs::path target = folder.path / "plan.pelk";
  const std::string id = "0c9e8a4e-5b7d-4f0e-9a1c-2b3d4e5f6a7b";
  const auto earlier = fs::file_time_type::clock::now() - std::chrono::hours(1);
  struct Case {
    std::string name;
    bool stale;  // written by an earlier run
    bool removed;
  };
  const Case cases[] = {
      {"plan.pelk.tmp-" + id, true, true},
      {"plan.pelk.bak.tmp-" + id, true, true},   // the backup's own temporary
      {"plan.pelk.tmp-" + id.substr(1) + "0", false, false},  // written during this run
      {"other.pelk.tmp-" + id, true, false},     // another file's
      {"plan.pelk.tmp-" + id + "x", true, false},  // not our name pattern
      {"plan.pelk.tmp-notanid", true, false},
  };
  for (const Case& c : cases) {
    folder.write(c.name, std::string_view("partial"));
    // The time is set after the write, because writing would move it to the present again.
    if (c.stale) fs::last_write_time(folder.path / c.name, earlier);
  }
  // Two saves, because the first finds no old file to back up; the second is the one that also
  // writes a backup.
  replaceFileSafely(target, "first");
  replaceFileSafely(target, "second", {.keepBackup = true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fs::exists(folder.path / c.name), !c.removed);
  }
}

// Beside a name of 214 bytes or more, the temporaries of the target and of its backup share their
// cut name, so the backup's sweep sees the target's own temporary; in a fresh process its file
// time, taken from a coarser clock, may read as earlier than the process. A temporary that a
// save holds is never swept, whatever its time; one that nothing holds goes.
TEST(SafeFile, ASaveNeverSweepsATemporaryThatASaveStillHolds) {
  TempFolder folder;
  // With 253 bytes the backup's name has to be cut as well, since ".bak" would bring it to 257.
  const fs::path target = folder.path / std::string(253, 'p');
  const auto earlier = fs::file_time_type::clock::now() - std::chrono::hours(1);
  const fs::path held = temporarySibling(target, "0c9e8a4e-5b7d-4f0e-9a1c-2b3d4e5f6a7b");
  const fs::path left = temporarySibling(target, "1c9e8a4e-5b7d-4f0e-9a1c-2b3d4e5f6a7b");
  // Gives the later saves an old file to back up, before the two temporaries are planted.
  replaceFileSafely(target, "first", {.keepBackup = true});
  for (const fs::path& temporary : {held, left}) {
    folder.write(temporary.filename().string(), std::string_view("partial"));
    fs::last_write_time(temporary, earlier);
  }
  const int save = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);  // the save that owns it
  ASSERT_GE(save, 0);
  // A flock lock belongs to the open file and not to the process, so a second open of the same
  // file in this process conflicts with it just as another program's would. That lets the test
  // play the other save. The descriptor must stay open until both temporaries have been checked,
  // as closing it drops the lock.
  ASSERT_EQ(::flock(save, LOCK_EX | LOCK_NB), 0);
  replaceFileSafely(target, "second", {.keepBackup = true});
  replaceFileSafely(target, "third", {.keepBackup = true});
  EXPECT_TRUE(fs::exists(held));
  EXPECT_FALSE(fs::exists(left));
  ::close(save);
  EXPECT_EQ(readFileBytes(target, 100), "third");
  EXPECT_EQ(readFileBytes(backupSibling(target, ".bak"), 100), "second");
}

TEST(SafeFile, LongNamesKeepTheirTemporariesWithinTheNameLimit) {
  TempFolder folder;
  // 230 bytes, mostly two-byte characters: the cut must not split one.
  std::string name = "a";
  while (name.size() < 227) name += "\xc3\xa9";
  name += ".pe";
  ASSERT_EQ(name.size(), 230u);
  const fs::path target = folder.path / name;
  replaceFileSafely(target, "first");
  replaceFileSafely(target, "second", {.keepBackup = true});
  EXPECT_EQ(readFileBytes(target, 100), "second");
  // 230 bytes and ".bak" make 234, so the backup's name needs no cut and can be put together by
  // plain appending.
  fs::path backup = target;
  backup += ".bak";
  EXPECT_EQ(readFileBytes(backup, 100), "first");
  EXPECT_EQ(folder.names().size(), 2u);

  // Of 255 bytes, ".tmp-" and the 36 of the id take 41 and leave 214. After the single "a" the
  // two-byte characters end at odd lengths, so a cut at 214 would split one; 213 are kept, and 213
  // + 41 = 254.
  const fs::path temporary = temporarySibling(target, std::string(36, 'a'));
  EXPECT_EQ(temporary.filename().string().size(), 254u);  // 213 bytes kept: one character is cut whole
  EXPECT_TRUE(isValidUtf8(temporary.filename().string()));
  EXPECT_EQ(temporarySibling(folder.path / "plan.pelk", "id"), folder.path / "plan.pelk.tmp-id");
}

// A name of up to 255 bytes saves again and again: the backup's name is cut as the temporary's
// is, and never becomes the target's own name.
TEST(SafeFile, NamesAtTheLimitKeepABackupAtEverySave) {
  struct Case {
    const char* name;
    std::size_t bytes;
    std::string ending;
  };
  // With ".bak" added, 251 bytes come to exactly 255 and fit, while 252 need a cut. For the 255
  // bytes that already end in .bak, keeping the first 251 and adding .bak would give back the
  // target's own name, and the backup would then collide with the file it protects.
  const Case cases[] = {
      {"251 bytes", 251, ".pelk"},
      {"252 bytes", 252, ".pelk"},
      {"255 bytes", 255, ".pelk"},
      {"255 bytes ending in the backup suffix", 255, ".bak"},
      {"254 bytes cut inside a two-byte character", 254, "\xc3\xa9.pelk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string name = std::string(c.bytes - c.ending.size(), 'p') + c.ending;
    const fs::path target = folder.path / name;
    replaceFileSafely(target, "first", {.keepBackup = true});
    replaceFileSafely(target, "second", {.keepBackup = true});
    // The third save finds a backup already in place and has to replace it, so "second" is
    // expected there. A name cut differently from one save to the next would leave a third entry
    // in the folder.
    replaceFileSafely(target, "third", {.keepBackup = true});
    EXPECT_EQ(readFileBytes(target, 100), "third");
    const fs::path backup = backupSibling(target, ".bak");
    EXPECT_NE(backup, target);
    EXPECT_LE(backup.filename().string().size(), 255u);
    EXPECT_TRUE(isValidUtf8(backup.filename().string()));
    EXPECT_TRUE(backup.filename().string().ends_with(".bak"));
    EXPECT_EQ(readFileBytes(backup, 100), "second");
    EXPECT_EQ(folder.names().size(), 2u);
  }
  EXPECT_EQ(backupSibling("/plans/plan.pelk", ".bak"), fs::path("/plans/plan.pelk.bak"));
}

// A name the file system cannot hold is refused before anything is written, with a sentence
// about the name.
TEST(SafeFile, ANameOverTheLimitIsRefusedAsTooLong) {
  TempFolder folder;
  // One byte over the limit of 255. The temporary's shortened name would have fitted, so the empty
  // folder shows that the target's own name is checked first.
  const fs::path target = folder.path / std::string(256, 'p');
  const std::string message =
      messageOf([&] { replaceFileSafely(target, "x", {.keepBackup = true}); });
  EXPECT_TRUE(message.starts_with("File name too long")) << message;
  EXPECT_TRUE(folder.names().empty());
}

}  // namespace
}  // namespace pelk
