// The file copier: every byte in place whatever path the data takes
// (inside the host, or read and written where the host cannot copy
// inside), write-back behind the copy, and the failures that stop it.
#include "dos/file_copier.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/file_services.h"
#include "tests/support/scratch.h"

namespace {

using dos::Error;
using dos::host::Call;
using dos::host::Fault;

// Bytes that differ from page to page, so a misplaced piece shows.
std::string content(size_t size) {
  std::string out(size, '\0');
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 7 + i / 4093) % 251);
  return out;
}

// A file of `size` bytes that is a hole but for a few KiB at its start, in
// its middle and at its end.
std::string make_sparse(const std::string& path, size_t size) {
  std::string expected(size, '\0');
  { std::ofstream(path, std::ios::binary); }
  std::filesystem::resize_file(path, size);
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  for (size_t at : {size_t{0}, size / 2, size - 5000}) {
    const std::string piece = content(5000);
    out.seekp(static_cast<std::streamoff>(at));
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    expected.replace(at, piece.size(), piece);
  }
  return expected;
}

// Small windows, so that a copy of a few hundred KiB starts write-back,
// waits for it and drops what is written several times over.
constexpr dos::WriteBackWindows kSmallWindows{.window = 64 * 1024, .lag = 128 * 1024};

class FileCopierTest : public ::testing::Test {
 protected:
  FileCopierTest() : files_({"DOS_DRIVE_D=" + dir_.path()}, dir_.path(), "") {}

  // Copies D:\<origin> into a new D:\COPY.DAT until the origin ends; the
  // first failure, else none.
  Error copy(const std::string& origin) {
    dos::Result<dos::File> from = files_.fs.open("D:\\" + origin, {});
    dos::Result<dos::File> to = files_.fs.create("D:\\COPY.DAT");
    if (!from.ok() || !to.ok()) return Error::host_failure;
    dos::FileCopier copier(*from, *to, kSmallWindows);
    for (;;) {
      dos::Result<size_t> got = copier.copy(SIZE_MAX);
      if (!got.ok()) {
        // Nothing more happens after a failure.
        const int calls = host().count(Call::any);
        dos::Result<size_t> again = copier.copy(SIZE_MAX);
        EXPECT_FALSE(again.ok());
        if (!again.ok()) {
          EXPECT_EQ(again.error(), got.error());
        }
        EXPECT_EQ(host().count(Call::any), calls);
        return got.error();
      }
      if (*got == 0) return Error::none;
    }
  }
  std::string copied() { return test::read_file(dir_ / "COPY.DAT"); }
  dos::host::FaultyHost& host() { return *files_.host; }

  test::ScratchDir dir_;
  test::FileServices files_;
};

// How the host takes a copy inside: it does it, or refuses it in one of
// the ways that leave reading and writing.
struct Path {
  const char* what;
  std::optional<Fault> fault;  // on every copy inside
  bool inside;                 // the data goes inside the host
};
const Path kPaths[] = {
    {"inside the host", std::nullopt, true},
    {"across file systems", Fault{.call = Call::copy_range, .path = "", .error = EXDEV}, false},
    {"a file the host cannot copy inside", Fault{.call = Call::copy_range, .path = "", .error = EINVAL}, false},
    {"a kernel without the call", Fault{.call = Call::copy_range, .path = "", .error = ENOSYS}, false},
    {"a file system without it", Fault{.call = Call::copy_range, .path = "", .error = EOPNOTSUPP}, false},
    {"a sandbox that forbids it", Fault{.call = Call::copy_range, .path = "", .error = EPERM}, false},
    {"a file system that copies nothing inside", Fault{.call = Call::copy_range, .path = "", .short_count = 0}, false},
};

TEST_F(FileCopierTest, EveryByteInPlaceWhateverPathTheDataTakes) {
  struct Origin {
    const char* what;
    size_t size;
    bool sparse;
  };
  const Origin origins[] = {
      {"empty", 0, false},
      {"one byte", 1, false},
      {"a block", 65280, false},
      {"several pieces and an odd tail", dos::FileCopier::kPieceSize * 2 + 12345, false},
      {"sparse", 3 * 1024 * 1024 + 77, true},
  };
  for (const Path& path : kPaths) {
    for (const Origin& origin : origins) {
      SCOPED_TRACE(std::string(path.what) + ", " + origin.what);
      const std::string name = "ORIGIN.DAT";
      const std::string expected =
          origin.sparse ? make_sparse(dir_ / name, origin.size) : content(origin.size);
      if (!origin.sparse) test::write_file(dir_ / name, expected);
      host().clear();
      if (path.fault) host().fail(*path.fault);
      const int reads = host().count(Call::read, name);

      ASSERT_EQ(copy(name), Error::none);
      EXPECT_TRUE(copied() == expected) << copied().size() << " bytes of " << expected.size();
      // Inside the host the origin is read only to make sure of its end.
      const int read_calls = host().count(Call::read, name) - reads;
      if (path.inside) {
        EXPECT_LE(read_calls, 1);
      } else if (origin.size > 0) {
        EXPECT_GT(read_calls, 1);
      }
    }
  }
}

TEST_F(FileCopierTest, WritesBackBehindTheCopyAndDropsWhatIsOnTheDisk) {
  const size_t size = 2 * dos::FileCopier::kPieceSize + 5;
  test::write_file(dir_ / "ORIGIN.DAT", content(size));
  for (const Path& path : {kPaths[0], kPaths[1]}) {
    SCOPED_TRACE(path.what);
    host().clear();
    if (path.fault) host().fail(*path.fault);
    const int write_backs = host().count(Call::write_back, "COPY.DAT");
    const int dropped = host().count(Call::drop_cached, "COPY.DAT");
    ASSERT_EQ(copy("ORIGIN.DAT"), Error::none);
    EXPECT_TRUE(copied() == content(size));
    // Started and waited for at least once a piece, and dropped behind.
    EXPECT_GE(host().count(Call::write_back, "COPY.DAT") - write_backs, 4);
    EXPECT_GE(host().count(Call::drop_cached, "COPY.DAT") - dropped, 2);
  }
}

TEST_F(FileCopierTest, AFailureStopsTheCopyWithItsError) {
  struct Row {
    const char* what;
    std::vector<Fault> faults;
    int64_t read_budget = -1;
    int64_t write_budget = -1;
    Error error;
  };
  const Fault across{.call = Call::copy_range, .path = "", .error = EXDEV};
  const Row rows[] = {
      {"the write-back fails mid-copy", {{.call = Call::write_back, .path = "", .nth = 3, .error = EIO}}, -1, -1,
       Error::not_ready},
      {"the write-back fails mid-copy, read and written", {across, {.call = Call::write_back, .path = "", .nth = 5, .error = EIO}},
       -1, -1, Error::not_ready},
      {"the disk fills at write-back", {{.call = Call::write_back, .path = "", .nth = 3, .error = ENOSPC}}, -1, -1,
       Error::no_space},
      {"the copy inside fails", {{.call = Call::copy_range, .path = "", .nth = 2, .error = EIO}}, -1, -1, Error::not_ready},
      {"the disk fills", {}, -1, 300000, Error::no_space},
      {"the disk fills, read and written", {across}, -1, 300000, Error::no_space},
      {"the origin cannot be read further", {}, 300000, -1, Error::access_denied},
      {"the origin cannot be read further, read and written", {across}, 300000, -1, Error::access_denied},
  };
  const size_t size = 2 * dos::FileCopier::kPieceSize + 5;
  test::write_file(dir_ / "ORIGIN.DAT", content(size));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    host().clear();
    for (const Fault& f : row.faults) host().fail(f);
    host().read_budget = row.read_budget;
    host().write_budget = row.write_budget;
    EXPECT_EQ(copy("ORIGIN.DAT"), row.error);
    host().clear();
    // What was copied before the failure is in place.
    const std::string partial = copied();
    EXPECT_LT(partial.size(), size);
    EXPECT_TRUE(partial == content(size).substr(0, partial.size()));
  }
}

TEST_F(FileCopierTest, AFileSystemWithoutWriteBackRequestsIsCopiedWithoutThem) {
  test::write_file(dir_ / "ORIGIN.DAT", content(1024 * 1024));
  host().fail({.call = Call::write_back, .path = "", .error = EINVAL});
  ASSERT_EQ(copy("ORIGIN.DAT"), Error::none);
  EXPECT_TRUE(copied() == content(1024 * 1024));
  EXPECT_EQ(host().count(Call::write_back, "COPY.DAT"), 1);  // asked once
}

TEST_F(FileCopierTest, ADeviceIsReadAsOne) {
  // NUL reads as empty: nothing is asked of the host beyond the handles.
  ASSERT_EQ(copy("NUL"), Error::none);
  EXPECT_EQ(copied(), "");
  EXPECT_EQ(host().count(Call::copy_range), 0);
}

}  // namespace
