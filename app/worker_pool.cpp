#include "app/worker_pool.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#endif
#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <vector>

namespace {

// The rule's bounds: a first chunk long enough that its hand-over costs a
// few per cent of its answers, the longest one that keeps the chunks'
// memory small.
constexpr size_t kFirstLines = 256;
constexpr size_t kMostLines = 4096;

enum class SlotState : unsigned char { Free, Made, Answering, Answered };

using Clock = std::chrono::steady_clock;

}  // namespace

size_t ChunkLines(size_t index, unsigned workers) {
  // The first chunk is a long one: shorter work is all in it, answered by
  // the calling thread alone as one job answers it; half the longest, so
  // that its answers touch little more memory than one job's buffers. After
  // it, short chunks, so that the workers, once their start
  // is worth it, each have one at once; then each round of `workers`
  // chunks twice as long as the last, so that the hand-overs thin out.
  if (workers <= 1) return kMostLines;
  if (index == 0) return kMostLines / 2;
  size_t rounds = (index - 1) / (2 * size_t{workers});
  return rounds >= 4 ? kMostLines : std::min(kMostLines, kFirstLines << rounds);
}

namespace {

// The workers a limit on the address space leaves room for: each takes its
// stack and, with glibc, a reservation of 64 MiB for its own heap; half the
// space is left to the rest of the process. No limit, no bound.
unsigned WorkersTheAddressSpaceHolds() {
#ifndef _WIN32
  rlimit space{}, stack{};
  if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) {
    rlim_t stackSize = 8u << 20;
    if (getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY) stackSize = stack.rlim_cur;
    rlim_t each = stackSize + (64u << 20);
    return static_cast<unsigned>(std::min<rlim_t>(space.rlim_cur / 2 / each, kPoolMostWorkers));
  }
#endif
  return kPoolMostWorkers;
}

// The pool's shared state: which chunk is where, under `lock`.
struct PoolState {
  const PoolWork& work;
  std::mutex lock;
  std::condition_variable toAnswer;  // workers wait for a chunk, or the stop
  std::condition_variable answered;  // the calling thread waits for its next chunk
  std::atomic<bool> stop{false};
  std::array<SlotState, kPoolSlots> states{};
  size_t made = 0;       // chunks made: the next one's index
  size_t taken = 0;      // chunks taken to be answered
  size_t delivered = 0;  // chunks delivered
  unsigned answering = 0;  // calls of `answer` under way
  unsigned idle = 0;       // workers waiting for a chunk
  unsigned mostWorkers;    // lowered when a thread cannot start
  std::vector<std::thread> workers;
  std::vector<size_t> given;  // chunks given back by a worker that found no memory, to be taken first
  std::exception_ptr failure;
  Clock::time_point lastPoll = Clock::now();
  // What a worker costs and what a chunk is worth, as measured: a worker
  // starts only for more work than its start takes, one at a time.
  Clock::duration chunkTime{};                           // of the caller's last chunk; none yet
  Clock::duration callerTime{};                          // of all the caller's chunks
  // Until a worker has started, one is taken to cost a millisecond: what a
  // busy machine takes, many times what an idle one does.
  Clock::duration startTime = std::chrono::milliseconds(1);  // of the last worker, to its first chunk
  Clock::time_point startedAt{};
  bool starting = false;

  explicit PoolState(const PoolWork& w) : work(w), mostWorkers(std::min(w.jobs, WorkersTheAddressSpaceHolds())) {}

  const size_t slots = PoolSlots(work.jobs);
  // The slot of each chunk in the pool, by the chunk's place in the ring,
  // and the free slots, the one freed last on top: a few slots in turn keep
  // their memory warm, and those never needed are never touched.
  std::array<size_t, kPoolSlots> slotOf{}, free{};
  size_t freeCount = 0;
  size_t heldSlot = 0;             // the slot of a make that said Later
  size_t mostSlots = kPoolSlots;   // lowered when a slot cannot have its memory
  bool callerAnswers = true;       // false once it found no memory to answer
  size_t endedWorkers = 0;         // workers started that have ended

  SlotState& State(size_t chunk) { return states[chunk % slots]; }
  size_t SlotOf(size_t chunk) const { return slotOf[chunk % slots]; }

  // Chunks in the pool at once: two for each worker started and for the
  // calling thread, and two more; all the slots once every worker is there.
  size_t InPool() const { return std::min({slots, mostSlots, 2 * workers.size() + 4}); }

  // The first failure is kept; every one stops the pool.
  void Fail(std::exception_ptr what) {
    {
      std::lock_guard<std::mutex> hold(lock);
      if (!failure) failure = what;
      stop = true;
    }
    answered.notify_one();
  }

  bool Waiting() const { return !given.empty() || taken < made; }

  // The next chunk to answer, one waiting.
  size_t Take() {
    size_t chunk;
    if (!given.empty()) {
      chunk = given.back();
      given.pop_back();
    } else {
      chunk = taken++;
    }
    State(chunk) = SlotState::Answering;
    ++answering;
    return chunk;
  }

  // Answers chunk `chunk`, taken under the lock, which `hold` gives up for
  // the call and takes again. A worker that finds no memory gives its chunk
  // back to be answered by another (the calling thread at least) and ends,
  // as one that could not start: false.
  bool AnswerChunk(std::unique_lock<std::mutex>& hold, size_t chunk, bool onCaller) {
    hold.unlock();
    bool gaveBack = false;
    Clock::time_point begun = onCaller ? Clock::now() : Clock::time_point{};
    try {
      work.answer(SlotOf(chunk), PoolStop(stop, onCaller ? PollDue : nullptr, this));
    } catch (const std::bad_alloc&) {
      // The calling thread gives its chunk to the workers when there are
      // any, and answers no more itself.
      std::lock_guard<std::mutex> held(lock);
      if (onCaller && workers.empty()) {
        if (!failure) failure = std::current_exception();
        stop = true;
      }
      gaveBack = !onCaller || !workers.empty();
      callerAnswers = callerAnswers && !onCaller;
    } catch (...) {
      Fail(std::current_exception());
    }
    Clock::duration took = onCaller ? Clock::now() - begun : Clock::duration{};
    hold.lock();
    if (onCaller && !gaveBack) {
      chunkTime = took;
      callerTime += took;
    }
    --answering;
    if (gaveBack) {
      State(chunk) = SlotState::Made;
      given.push_back(chunk);  // room reserved: never more than kPoolSlots
      if (!onCaller) mostWorkers = std::min(mostWorkers, static_cast<unsigned>(workers.size()));
      answered.notify_one();  // the calling thread may take it
      toAnswer.notify_one();  // or a worker
      return false;
    }
    State(chunk) = SlotState::Answered;
    if (chunk == delivered) answered.notify_one();
    return true;
  }

  // A worker: the chunks in turn, whichever is next when it is free; it
  // starts the next worker when one is due, so that the calling thread
  // pays for one start at most.
  void Work() {
    std::unique_lock<std::mutex> hold(lock);
    startTime = Clock::now() - startedAt;
    for (;;) {
      StartWorkerIfDue(hold);
      ++idle;
      toAnswer.wait(hold, [&] { return stop || Waiting(); });
      --idle;
      if (stop || !AnswerChunk(hold, Take(), false)) break;
    }
    ++endedWorkers;
    answered.notify_one();  // the calling thread may be left with the work
  }

  // One more worker, when chunks wait that no idle worker will take and
  // that take longer than a start (work answered by the calling thread
  // alone in less time starts none); a thread that cannot start ends the
  // starting.
  void StartWorkerIfDue(std::unique_lock<std::mutex>& hold) {
    size_t waiting = made - taken + given.size();
    if (stop || waiting < 2 || waiting <= idle || starting || workers.size() >= mostWorkers) return;
    if (chunkTime == Clock::duration{} || chunkTime * static_cast<long>(waiting) < 2 * startTime) return;
    // The first worker waits until the calling thread alone has answered
    // for four starts' time: work it ends sooner pays for no thread, nor for
    // the fresh memory a worker's chunks touch, which some machines make
    // dear (tens of microseconds a page).
    if (workers.empty() && callerTime < 4 * startTime) return;
    starting = true;
    startedAt = Clock::now();
    hold.unlock();
    try {
      auto run = [this] { Work(); };
      std::thread thread = work.startThread ? work.startThread(run) : std::thread(run);
      hold.lock();
      workers.push_back(std::move(thread));
    } catch (...) {
      if (!hold.owns_lock()) hold.lock();
      mostWorkers = static_cast<unsigned>(workers.size());
    }
    starting = false;
    answered.notify_all();  // EndWorkers may wait for it
  }

  // `poll`, when it is due; true when it asks for the stop.
  bool PollIfDue() {
    if (!work.poll || Clock::now() - lastPoll < work.pollEvery) return false;
    lastPoll = Clock::now();
    if (work.poll()) stop = true;
    return stop;
  }

  static bool PollDue(void* pool) { return static_cast<PoolState*>(pool)->PollIfDue(); }

  void Run();
  void EndWorkers();
};

// The calling thread: delivers what is answered, makes what it may, answers
// when it may do nothing else, and waits only when it may not even that.
void PoolState::Run() {
  std::unique_lock<std::mutex> hold(lock);
  bool ended = false, later = false;
  while (!stop) {
    if (delivered < made && State(delivered) == SlotState::Answered) {
      hold.unlock();
      bool more = work.deliver(SlotOf(delivered));
      hold.lock();
      free[freeCount++] = SlotOf(delivered);
      State(delivered++) = SlotState::Free;
      if (!more) stop = true;
      continue;
    }
    if (ended && delivered == made) break;
    // A chunk when a slot is free; after Later, again only once every chunk
    // is delivered, when it may wait for input.
    if (!ended && made - delivered < InPool() && (!later || delivered == made)) {
      // After Later the next call is given the same slot, kept off the
      // free ones meanwhile.
      size_t slot = later ? heldSlot : free[--freeCount];
      hold.unlock();
      Made what;
      try {
        what = work.make(slot, ChunkLines(made, mostWorkers), later);
      } catch (const std::bad_alloc&) {
        // A slot that cannot have its memory: the pool goes on with those
        // it has, when it has any.
        hold.lock();
        if (made == delivered) throw;
        free[freeCount++] = slot;
        mostSlots = made - delivered;
        continue;
      }
      hold.lock();
      heldSlot = slot;
      if (what == Made::Chunk) slotOf[made % slots] = slot;
      if (what == Made::End) free[freeCount++] = slot;
      later = what == Made::Later;
      ended = what == Made::End;
      if (what == Made::Chunk) {
        State(made++) = SlotState::Made;
        if (idle > 0) toAnswer.notify_one();
        StartWorkerIfDue(hold);
      }
      continue;
    }
    if (callerAnswers && Waiting() && answering < std::max(work.jobs, 1u)) {
      AnswerChunk(hold, Take(), true);
      StartWorkerIfDue(hold);
      continue;
    }
    // Neither the calling thread nor any worker has the memory to answer.
    if (!callerAnswers && endedWorkers == workers.size() && !starting && Waiting()) throw std::bad_alloc();
    auto due = [&] {
      return stop || State(delivered) == SlotState::Answered ||
             (callerAnswers && Waiting() && answering < std::max(work.jobs, 1u)) ||
             (!callerAnswers && endedWorkers == workers.size() && !starting);
    };
    if (!work.poll) {
      answered.wait(hold, due);
    } else if (!answered.wait_for(hold, work.pollEvery, due)) {
      hold.unlock();
      PollIfDue();
      hold.lock();
    }
  }
}

void PoolState::EndWorkers() {
  {
    // No start is under way once this holds, and none begins after it.
    std::unique_lock<std::mutex> hold(lock);
    stop = true;
    answered.wait(hold, [&] { return !starting; });
  }
  toAnswer.notify_all();
  for (std::thread& worker : workers) worker.join();
}

}  // namespace

PoolRun RunPool(const PoolWork& work) {
  PoolState pool(work);
  for (size_t i = pool.slots; i > 0; --i) pool.free[pool.freeCount++] = i - 1;
  pool.workers.reserve(pool.mostWorkers);  // so that a started thread is always kept
  pool.given.reserve(kPoolSlots);
  try {
    pool.Run();
  } catch (...) {
    pool.Fail(std::current_exception());
  }
  bool stopped = pool.stop;
  pool.EndWorkers();
  if (pool.failure) std::rethrow_exception(pool.failure);
  return {stopped ? PoolEnd::Stopped : PoolEnd::Done, static_cast<unsigned>(pool.workers.size())};
}

unsigned CoresToUse() {
#ifdef _WIN32
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
  }
#elif defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
  unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? cores : 1;
}
