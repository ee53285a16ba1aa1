// The disk work of the collection at scale: a new test stored behind 100, 300 and 999 others, a test
// deleted from such a collection, and the search for its last test. Each runs the maintenance and
// record functions the screens call, on real files of the benchmark's scratch directory, with the
// flushes to the disk they make.
//
// The _NoFlush variants run the same code on a file system whose fsync does nothing: the difference
// is what waiting for the disk costs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "collection/Collection.h"
#include "collection/Records.h"
#include "platform/Disk.h"
#include "platform/Numbers.h"
#include "platform/backends/PosixFileSystem.h"
#include "support/SampleCollection.h"

namespace {

namespace fs = std::filesystem;
using lkbench::ScratchDir;

class NoFlushFileSystem : public lk::PosixFileSystem {
 public:
  using lk::PosixFileSystem::PosixFileSystem;
  int fsync(int) override { return 0; }
  // The flush of the save log, through the fsync above instead of on a thread of its own.
  int flushWhile(int fd, const std::function<void()>& work) override { return lk::FileSystem::flushWhile(fd, work); }
  int startWriteBack(int, off_t, off_t) override { return 0; }
  int syncDirectory(const std::string&) override { return 0; }
};

// The same files without the lock that makes trainers of a class folder take turns: what the lock
// costs a save nobody else is making.
class NoLockFileSystem : public lk::PosixFileSystem {
 public:
  using lk::PosixFileSystem::PosixFileSystem;
  int lock(int, lk::Nanos) override { return 0; }
};

void sizes(benchmark::internal::Benchmark* b) {
  b->Arg(100)->Arg(300)->Arg(999)->Complexity(benchmark::oN)->UseRealTime()->Unit(benchmark::kMillisecond);
}

// The editor's save: the new test of 18 full lines goes behind the others and RAPORT follows.
template <typename Files>
void appendBench(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  ScratchDir dir(lkbench::scratchBase());
  lkbench::writeSampleFiles(dir.path(), count);
  const auto size = fs::file_size(dir / "TEST.TXT");
  const std::string counter = lk::countBytes(count);
  Files files(dir.path().string());
  lk::Disk disk(files);
  ::sync();
  for (auto _ : state) {
    lk::appendTest(disk, lkbench::sampleLines());
    state.PauseTiming();
    fs::resize_file(dir / "TEST.TXT", size);
    lkbench::writeFile(dir / "RAPORT", counter);
    state.ResumeTiming();
  }
  state.SetComplexityN(count);
}

void BM_AppendTest(benchmark::State& state) { appendBench<lk::PosixFileSystem>(state); }
void BM_AppendTest_NoFlush(benchmark::State& state) { appendBench<NoFlushFileSystem>(state); }
void BM_AppendTest_NoLock(benchmark::State& state) { appendBench<NoLockFileSystem>(state); }

// The collection in a pair of files that each deletion replaces by renaming a new file over it: the
// originals are kept under other names and linked back after every round, which costs no writing.
class LinkedCollection {
 public:
  LinkedCollection(const fs::path& dir, int count) : dir_(dir) {
    lkbench::writeFile(dir / "KEEP.TXT", lkbench::sampleCollection(count));
    lkbench::writeFile(dir / "KEEP.CNT", lk::countBytes(count));
    restore();
    ::sync();
  }
  void restore() {
    fs::remove(dir_ / "TEST.TXT");
    fs::remove(dir_ / "RAPORT");
    fs::create_hard_link(dir_ / "KEEP.TXT", dir_ / "TEST.TXT");
    fs::create_hard_link(dir_ / "KEEP.CNT", dir_ / "RAPORT");
  }

 private:
  fs::path dir_;
};

// A scratch folder holding a linked collection of `count` tests, and the disk the benchmark works on.
template <typename Files = lk::PosixFileSystem>
struct CollectionRig {
  explicit CollectionRig(int count) : collection(dir.path(), count), files(dir.path().string()) {}
  ScratchDir dir{lkbench::scratchBase()};
  LinkedCollection collection;
  Files files;
  lk::Disk disk{files};
};

// The deletion's disk work after "T": the count, the whole collection read, rebuilt without test 1
// (so every later test is renumbered) and stored with RAPORT.
template <typename Files>
void deleteBench(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  CollectionRig<Files> rig(count);
  lk::Disk& disk = rig.disk;
  for (auto _ : state) {
    benchmark::DoNotOptimize(lk::readCount(disk));
    lk::removeTest(disk, 1);
    state.PauseTiming();
    rig.collection.restore();
    state.ResumeTiming();
  }
  state.SetComplexityN(count);
}

void BM_DeleteTest(benchmark::State& state) { deleteBench<lk::PosixFileSystem>(state); }
void BM_DeleteTest_NoFlush(benchmark::State& state) { deleteBench<NoFlushFileSystem>(state); }

// The same deletion as the screens make it: the new collection drafted while the confirmed answer
// stands (not timed: the screen's second), then only the save.
void BM_DeleteTest_Drafted(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  CollectionRig<> rig(count);
  lk::Disk& disk = rig.disk;
  for (auto _ : state) {
    state.PauseTiming();
    lk::DeletionDraft draft(disk, 1);
    if (!draft.made()) {
      state.SkipWithError("the scratch folder's file system makes no unnamed files");
      break;
    }
    state.ResumeTiming();
    lk::removeTest(disk, 1, {}, &draft);
    state.PauseTiming();
    rig.collection.restore();
    state.ResumeTiming();
  }
  state.SetComplexityN(count);
}

// The three parts of a deletion on their own.
void BM_DeleteTest_Read(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  CollectionRig<> rig(count);
  lk::Disk& disk = rig.disk;
  for (auto _ : state) benchmark::DoNotOptimize(lk::readCollection(disk, lk::files::kCollection, 2));
  state.SetComplexityN(count);
}

void BM_DeleteTest_Rebuild(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  CollectionRig<> rig(count);
  lk::Disk& disk = rig.disk;
  const lk::Records old = lk::readCollection(disk, lk::files::kCollection, 2);
  for (auto _ : state) benchmark::DoNotOptimize(lk::collectionWithout(old, 1));
  state.SetComplexityN(count);
}

void BM_DeleteTest_Store(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  CollectionRig<> rig(count);
  lk::Disk& disk = rig.disk;
  const lk::Records old = lk::readCollection(disk, lk::files::kCollection, 2);
  const lk::Rebuilt next = lk::collectionWithout(old, 1);
  for (auto _ : state) {
    lk::replaceCollection(disk, next.bytes, lk::countBytes(next.count), {}, false);
    state.PauseTiming();
    rig.collection.restore();
    state.ResumeTiming();
  }
  state.SetComplexityN(count);
}

// The test screen's search for the last test, as it reads: record after record from the start of
// TEST.TXT up to the start marker of that number, then the test's lines up to its end marker.
void BM_FindLastTest(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  CollectionRig<> rig(count);
  lk::Disk& disk = rig.disk;
  constexpr int kTestFile = 9;
  for (auto _ : state) {
    disk.openFile("TEST.TXT", 'I', kTestFile);
    long long last = 0;
    while (last != count && !disk.atEnd(kTestFile)) last = lk::roundHalfEven(lk::readRecord(disk, kTestFile).number);
    int lines = 0;
    while (!disk.atEnd(kTestFile) && lk::readRecord(disk, kTestFile).text != "*") ++lines;
    disk.closeFile(kTestFile);
    if (last != count || lines != lk::limits::kMaxLines) {
      state.SkipWithError("the test was not found whole");
      break;
    }
  }
  state.SetComplexityN(count);
}

BENCHMARK(BM_AppendTest)->Apply(sizes);
BENCHMARK(BM_AppendTest_NoFlush)->Apply(sizes);
BENCHMARK(BM_AppendTest_NoLock)->Apply(sizes);
BENCHMARK(BM_DeleteTest)->Apply(sizes);
BENCHMARK(BM_DeleteTest_NoFlush)->Apply(sizes);
BENCHMARK(BM_DeleteTest_Drafted)->Apply(sizes);
BENCHMARK(BM_DeleteTest_Read)->Apply(sizes);
BENCHMARK(BM_DeleteTest_Rebuild)->Apply(sizes);
BENCHMARK(BM_DeleteTest_Store)->Apply(sizes);
BENCHMARK(BM_FindLastTest)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
