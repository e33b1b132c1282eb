#include "app/worker_pool.h"

#ifdef _WIN32
#include <windows.h>
#elif defined(__linux__)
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
  // One job gains nothing from short chunks. More: each round of `workers`
  // chunks twice as long as the last, so that every worker has its first
  // chunk early and the hand-overs thin out.
  if (workers <= 1) return kMostLines;
  size_t rounds = index / (2 * size_t{workers});
  return rounds >= 4 ? kMostLines : std::min(kMostLines, kFirstLines << rounds);
}

namespace {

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

  explicit PoolState(const PoolWork& w) : work(w), mostWorkers(std::min(w.jobs, kPoolMostWorkers)) {}

  SlotState& State(size_t chunk) { return states[chunk % kPoolSlots]; }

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
    try {
      work.answer(chunk % kPoolSlots, PoolStop(stop, onCaller ? PollDue : nullptr, this));
    } catch (const std::bad_alloc&) {
      if (onCaller) Fail(std::current_exception());
      gaveBack = !onCaller;
    } catch (...) {
      Fail(std::current_exception());
    }
    hold.lock();
    --answering;
    if (gaveBack) {
      State(chunk) = SlotState::Made;
      given.push_back(chunk);  // room reserved: never more than kPoolSlots
      mostWorkers = std::min(mostWorkers, static_cast<unsigned>(workers.size()));
      answered.notify_one();  // the calling thread may take it
      return false;
    }
    State(chunk) = SlotState::Answered;
    if (chunk == delivered) answered.notify_one();
    return true;
  }

  // A worker: the chunks in turn, whichever is next when it is free.
  void Work() {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      ++idle;
      toAnswer.wait(hold, [&] { return stop || Waiting(); });
      --idle;
      if (stop || !AnswerChunk(hold, Take(), false)) return;
    }
  }

  // One more worker, when chunks wait that no idle worker will take;
  // a thread that cannot start ends the starting.
  void StartWorkerIfDue(std::unique_lock<std::mutex>& hold) {
    size_t waiting = made - taken + given.size();
    if (waiting < 2 || waiting <= idle || workers.size() >= mostWorkers) return;
    hold.unlock();
    try {
      auto run = [this] { Work(); };
      std::thread thread = work.startThread ? work.startThread(run) : std::thread(run);
      hold.lock();
      workers.push_back(std::move(thread));
      return;
    } catch (...) {
    }
    if (!hold.owns_lock()) hold.lock();
    mostWorkers = static_cast<unsigned>(workers.size());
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
      bool more = work.deliver(delivered % kPoolSlots);
      hold.lock();
      State(delivered++) = SlotState::Free;
      if (!more) stop = true;
      continue;
    }
    if (ended && delivered == made) break;
    // A chunk when a slot is free; after Later, again only once every chunk
    // is delivered, when it may wait for input.
    if (!ended && made - delivered < kPoolSlots && (!later || delivered == made)) {
      hold.unlock();
      Made what = work.make(made % kPoolSlots, ChunkLines(made, mostWorkers), later);
      hold.lock();
      later = what == Made::Later;
      ended = what == Made::End;
      if (what == Made::Chunk) {
        State(made++) = SlotState::Made;
        if (idle > 0) toAnswer.notify_one();
        StartWorkerIfDue(hold);
      }
      continue;
    }
    if (Waiting() && answering < std::max(work.jobs, 1u)) {
      AnswerChunk(hold, Take(), true);
      continue;
    }
    auto due = [&] { return stop || State(delivered) == SlotState::Answered || (Waiting() && answering < std::max(work.jobs, 1u)); };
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
    std::lock_guard<std::mutex> hold(lock);
    stop = true;
  }
  toAnswer.notify_all();
  for (std::thread& worker : workers) worker.join();
}

}  // namespace

PoolRun RunPool(const PoolWork& work) {
  PoolState pool(work);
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
