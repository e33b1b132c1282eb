// One ordered worker pool: work cut into chunks in order by the calling
// thread, the chunks answered by up to N workers (and by the calling thread
// itself whenever it has nothing else to do), their answers handed back to
// the calling thread in the chunks' order. The batch on many jobs, columns
// of values and a whole text in memory all run on it, under one chunk-size
// rule and one memory budget.
//
// The pool owns no chunk's bytes: the caller keeps PoolSlots(jobs) slots of
// its own (an input buffer, an output string, whatever a chunk needs; at
// most kPoolSlots) and the pool says which slot each call is about. A slot
// is the caller's to fill in `make`, a worker's in `answer`, the caller's
// again in `deliver`, and free after it; no two calls ever touch one slot
// at once. Slots are handed out as the pool sees fit (the one freed last
// first, so that a few stay warm): use the one each call is given.
//
// Threads: `make`, `deliver` and `poll` run on the calling thread, never at
// once; `answer` on any thread, several at once on different slots. The
// pool takes no lock of the caller's and the calling thread needs none of
// its own (Python's GIL may be released around RunPool and taken again
// inside `make`, `deliver` or `poll`). Workers start only when chunks wait
// for them, so a small piece of work runs on the calling thread alone, as
// fast as one job.
//
// Memory: at most PoolSlots(jobs) chunks, never more than kPoolSlots, are in
// the pool at once (made, being answered or answered and waiting to be
// delivered) whatever the count of workers: a caller whose `deliver` waits
// holds no more.
//
// Failures: a worker thread that cannot be started leaves the work to those
// that were, or to the calling thread alone; nothing is lost. std::bad_alloc
// from `answer` gives the chunk back to be answered by another thread (the
// one that threw answers no more), and from `make` leaves that slot unused,
// while any other thread or slot is there to go on with. Anything else a
// call throws stops the pool; RunPool throws it once every worker has
// ended. Under a limit on the address space (ulimit -v), no more workers
// start than their stacks and heaps leave room for.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <thread>

// The chunks the pool holds at once, whatever the count of workers.
constexpr size_t kPoolSlots = 32;

// The most workers a pool starts: one more could find no chunk to answer.
constexpr unsigned kPoolMostWorkers = kPoolSlots;

// The slots a pool of `jobs` uses: two a worker and two more, so that each
// worker has a chunk waiting while the caller makes and delivers others;
// kPoolSlots at most. A caller may have them ready before RunPool.
constexpr size_t PoolSlots(unsigned jobs) {
  size_t workers = jobs < kPoolMostWorkers ? jobs : kPoolMostWorkers;
  return 2 * workers + 2 < kPoolSlots ? 2 * workers + 2 : kPoolSlots;
}

// The chunk-size rule, in lines (rows of columns, lines of a batch): how
// many chunk `index` holds at most when `workers` may answer. Small at
// first, so that short work is spread over the workers at once; larger
// later, so that long work pays little for its hand-overs.
size_t ChunkLines(size_t index, unsigned workers);

// The most bytes a chunk of batch text holds, its lines' bytes and whatever
// a caller's buffer needs for them: ChunkLines lines of usual length fit.
constexpr size_t kChunkBytes = 128 * 1024;

// What `make` made.
enum class Made : unsigned char {
  Chunk,  // a chunk, in the slot
  Later,  // nothing yet: ask again with mayWait (only when mayWait was false)
  End,    // nothing, and nothing more: the work has ended
};

// Handed to `answer`: whether to stop. Call Stopping() between lines (it is
// a load of one flag, on the calling thread now and then `poll` as well)
// and return at once when it says so; the chunk's answers are then dropped.
class PoolStop {
 public:
  bool Stopping() const {
    if (stop_->load(std::memory_order_relaxed)) return true;
    return pollDue_ != nullptr && ++calls_ % 64 == 0 && pollDue_(pool_);
  }

  // Made by the pool: its stop flag, and on the calling thread the call
  // that polls when a poll is due.
  PoolStop(const std::atomic<bool>& stop, bool (*pollDue)(void*), void* pool)
      : stop_(&stop), pollDue_(pollDue), pool_(pool) {}

 private:
  const std::atomic<bool>* stop_;
  bool (*pollDue_)(void*);
  void* pool_;
  mutable unsigned calls_ = 0;
};

struct PoolWork {
  // Called on the calling thread, in order: makes the next chunk in `slot`,
  // of about `lines` lines (the rule's; a stream's chunk may take the whole
  // lines its reads brought beyond them). With `mayWait` false it returns
  // Later rather than wait for input that is not there yet; the pool asks
  // again with `mayWait` true once every chunk made so far is delivered
  // (so a batch whose reader waits for its answers gets them first).
  std::function<Made(size_t slot, size_t lines, bool mayWait)> make;
  // Called on a worker or on the calling thread: answers the chunk in
  // `slot` into the slot's output.
  std::function<void(size_t slot, const PoolStop& stop)> answer;
  // Called on the calling thread, in the chunks' order: the chunk in `slot`
  // is answered; the slot is free once this returns. False stops the pool.
  std::function<bool(size_t slot)> deliver;
  // Called on the calling thread about every `pollEvery` (while it waits and
  // while it answers a chunk): true stops the pool. The workers see the stop
  // at their next line. Optional.
  std::function<bool()> poll;
  std::chrono::milliseconds pollEvery{100};
  // Up to this many workers (at most kPoolMostWorkers are started).
  unsigned jobs = 1;
  // For tests: starts a worker thread in place of std::thread, and may throw
  // std::system_error as a thread that cannot start does. Optional.
  std::function<std::thread(std::function<void()>)> startThread;
};

enum class PoolEnd : unsigned char {
  Done,     // every chunk made was answered and delivered
  Stopped,  // `poll` or `deliver` asked for the stop
};

struct PoolRun {
  PoolEnd end;
  unsigned workers;  // the threads started, besides the calling one
};

// Runs the work to its end or its stop, and returns once every worker
// thread has ended. Throws what a call threw (the first), after that.
PoolRun RunPool(const PoolWork& work);

// The cores this process may run on (at least 1): what --jobs 0 and jobs=0
// mean.
unsigned CoresToUse();
