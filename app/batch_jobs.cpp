// The batch on many threads, giving exactly the bytes, the order and the
// exit code of one.
//
// One reader (the calling thread) cuts the input into chunks at line ends;
// the workers answer chunks, each into the chunk's own output; one writer
// writes the outputs in the input's order. The chunks go round a ring of a
// fixed number of slots, which the reader fills only once the writer has
// emptied them: memory stays bounded whatever the input's size.
#ifdef _WIN32
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/answer_modes.h"
#include "app/answers.h"
#include "app/batch.h"
#include "console/runtime.h"
#include "console/standard_streams.h"

namespace {

// Input is read into a chunk until it holds this much, or until no more is
// waiting: a co-process gets each answer while it waits for it.
constexpr size_t kChunk = 128 * 1024;

enum class SlotState : unsigned char { Free, Filled, Answering, Answered };

struct Slot {
  SlotState state = SlotState::Free;
  std::unique_ptr<char[]> input{new char[kChunk]};
  size_t size = 0;
  // The batch where the chunk starts: a fresh line, or one begun in earlier
  // chunks and too long for one (its fields kept as one job keeps them).
  Batch batch;
  bool last = false;        // the input ends after this chunk
  bool unreadable = false;  // because it could not be read further
  std::string output;
  int status = 0;  // of the chunk's first line that failed
};

struct Ring {
  std::vector<Slot> slots;
  std::mutex lock;
  std::condition_variable filled, answered, freed;
  size_t toAnswer = 0;  // the next chunk a worker takes
  bool over = false;    // the last chunk has been taken

  explicit Ring(size_t size) : slots(size) {}
  Slot& At(size_t chunk) { return slots[chunk % slots.size()]; }
};

// A worker: the chunks in turn, whichever is next when it is free.
void Answer(Ring& ring) {
  AnswerSetUp();
  for (;;) {
    Slot* slot;
    {
      std::unique_lock<std::mutex> hold(ring.lock);
      ring.filled.wait(hold, [&] { return ring.over || ring.At(ring.toAnswer).state == SlotState::Filled; });
      if (ring.over) return;
      slot = &ring.At(ring.toAnswer);
      ring.over = slot->last;
      ++ring.toAnswer;
      slot->state = SlotState::Answering;
    }
    // The others end once the last chunk is taken.
    if (slot->last) ring.filled.notify_all();
    slot->output.clear();
    std::string_view bytes(slot->input.get(), slot->size);
    while (!bytes.empty()) bytes.remove_prefix(BatchBytes(slot->batch, bytes, slot->output, static_cast<size_t>(-1)));
    if (slot->last && !slot->unreadable) BatchEnd(slot->batch, slot->output);
    slot->status = slot->batch.status;
    {
      std::lock_guard<std::mutex> hold(ring.lock);
      slot->state = SlotState::Answered;
    }
    ring.answered.notify_one();
  }
}

// The writer: the outputs in the input's order. Returns the exit status.
int Write(Ring& ring) {
  int status = 0;
  for (size_t chunk = 0;; ++chunk) {
    Slot& slot = ring.At(chunk);
    {
      std::unique_lock<std::mutex> hold(ring.lock);
      ring.answered.wait(hold, [&] { return slot.state == SlotState::Answered; });
    }
    WriteAll(Stream::Output, slot.output);
    if (status == 0) status = slot.status;
    bool last = slot.last, unreadable = slot.unreadable;
    {
      std::lock_guard<std::mutex> hold(ring.lock);
      slot.state = SlotState::Free;
    }
    ring.freed.notify_one();
    if (unreadable) {
      ReportUnreadableInput();
      return 1;
    }
    if (last) return status;
  }
}

// The reader's side of the ring.
struct Reader {
  Ring& ring;
  size_t chunk = 0;  // the one being filled
  Slot* slot = nullptr;

  // The next free slot, as a fresh chunk that holds `carry`.
  void Take(std::string_view carry) {
    Slot& next = ring.At(chunk);
    {
      std::unique_lock<std::mutex> hold(ring.lock);
      ring.freed.wait(hold, [&] { return next.state == SlotState::Free; });
    }
    next.batch = Batch{};
    next.batch.start = InputStart::Text;
    next.last = next.unreadable = false;
    std::copy(carry.begin(), carry.end(), next.input.get());
    next.size = carry.size();
    slot = &next;
  }

  // Hands the chunk's first `size` bytes to the workers; the rest begins
  // the next chunk, unless this is the last.
  void Hand(size_t size, bool last) {
    Slot& handed = *slot;
    std::string_view rest(handed.input.get() + size, handed.size - size);
    handed.size = size;
    handed.last = last;
    {
      std::lock_guard<std::mutex> hold(ring.lock);
      handed.state = SlotState::Filled;
    }
    ring.filled.notify_one();
    ++chunk;
    if (!last) Take(rest);
  }

  // The bytes up to the chunk's last line end, or none.
  size_t WholeLines() const {
    for (size_t i = slot->size; i > 0; --i) {
      if (slot->input[i - 1] == '\n') return i;
    }
    return 0;
  }

  // Whole lines go to the workers when the chunk is full or no more input is
  // waiting; a full chunk without a line end is part of one long line, split
  // into its fields here as one job splits it.
  void HandWhatIsDue() {
    if (slot->size == 0) return;
    bool full = slot->size == kChunk;
    if (!full && InputReady()) return;
    if (size_t whole = WholeLines(); whole > 0) {
      Hand(whole, false);
    } else if (full) {
      std::string none;  // a line without its end gives no output
      BatchBytes(slot->batch, {slot->input.get(), slot->size}, none, static_cast<size_t>(-1));
      slot->size = 0;
    }
  }

  // Reads into the chunk; returns what read returned.
  long ReadMore() {
    for (;;) {
      long n = ReadStandardInput(slot->input.get() + slot->size, kChunk - slot->size);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) slot->size += static_cast<size_t>(n);
      return n;
    }
  }
};

}  // namespace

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

int RunBatchJobs(unsigned jobs) {
  AsAFilter();
  TakeRunTimeHooks();
  // A slot for each worker's chunk and as many again waiting, one being
  // filled and one being written.
  Ring ring(2 * size_t{jobs} + 2);
  Reader reader{ring};
  reader.Take({});
  Slot& first = *reader.slot;

  // What the input starts with is known from its first bytes, before any
  // thread starts.
  InputStart start = InputStart::NotYetKnown;
  bool ended = false;
  while (start == InputStart::NotYetKnown && !ended) {
    long n = reader.ReadMore();
    if (n < 0) {
      ReportUnreadableInput();
      return 1;
    }
    ended = n == 0;
    start = StartOf({first.input.get(), first.size});
  }
  if (start == InputStart::Utf16) {
    WriteAll(Stream::Error, kUtf16Refused);
    return 2;
  }
  if (std::string_view(first.input.get(), first.size).starts_with(kUtf8Mark)) {
    first.size -= kUtf8Mark.size();
    std::memmove(first.input.get(), first.input.get() + kUtf8Mark.size(), first.size);
  }

  std::vector<std::thread> workers;
  for (unsigned i = 0; i < jobs; ++i) workers.emplace_back(Answer, std::ref(ring));
  int status = 0;
  std::thread writer([&] { status = Write(ring); });
  bool unreadable = false;
  while (!ended && !unreadable) {
    reader.HandWhatIsDue();
    long n = reader.ReadMore();
    ended = n == 0;
    unreadable = n < 0;
  }
  // What one job gives for input that cannot be read: the answers to the
  // whole lines read, then the message.
  reader.slot->unreadable = unreadable;
  reader.Hand(unreadable ? reader.WholeLines() : reader.slot->size, true);
  writer.join();
  for (std::thread& worker : workers) worker.join();
  return status;
}
