#include "app/batch_pool.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "app/answers.h"
#include "app/batch.h"
#include "app/worker_pool.h"

namespace {

// A chunk's output is made this much at a time, the stop looked at between.
constexpr size_t kStopEvery = 16 * 1024;

// Answers `bytes`, whole lines from `batch` on, into `out`; with `last`, a
// final line without its LF too. False when stopped.
bool AnswerChunk(Batch& batch, std::string_view bytes, bool last, std::string& out, const PoolStop& stop) {
  while (!bytes.empty()) {
    if (stop.Stopping()) return false;
    bytes.remove_prefix(BatchBytes(batch, bytes, out, out.size() + kStopEvery));
  }
  if (last) BatchEnd(batch, out);
  return true;
}

// Counts the LFs of `bytes` from `scanned` on until `lines` hold `want`;
// `whole` is then the size up to the last one counted. False when fewer
// are there; `scanned` has then passed every byte.
bool CountLines(std::string_view bytes, size_t want, size_t& scanned, size_t& lines, size_t& whole) {
  while (lines < want) {
    const void* lf = std::memchr(bytes.data() + scanned, '\n', bytes.size() - scanned);
    if (lf == nullptr) {
      scanned = bytes.size();
      return false;
    }
    whole = scanned = static_cast<size_t>(static_cast<const char*>(lf) - bytes.data()) + 1;
    ++lines;
  }
  return true;
}

// ---------------------------------------------------------------------------
// A whole text in memory
// ---------------------------------------------------------------------------

struct TextSlot {
  std::string_view bytes;
  bool last = false;
  std::string output;
  int status = 0;
};

}  // namespace

BatchRun BatchOfTextJobs(std::string_view bytes, unsigned jobs, const std::function<bool(std::string_view)>& sink,
                         const std::function<bool()>& poll) {
  BatchRun run;
  InputStart start = StartOf(bytes.substr(0, 3));
  if (start == InputStart::Utf16) {
    run.utf16 = true;
    run.status = 2;
    return run;
  }
  if (bytes.starts_with(kUtf8Mark)) bytes.remove_prefix(kUtf8Mark.size());
  if (bytes.empty()) return run;
  std::unique_ptr<std::array<TextSlot, kPoolSlots>> slots(new std::array<TextSlot, kPoolSlots>);
  size_t next = 0;
  PoolWork work;
  work.jobs = jobs;
  work.make = [&](size_t slot, size_t lines, bool) {
    if (next == bytes.size()) return Made::End;
    size_t scanned = next, found = 0, end = next;
    if (!CountLines(bytes, lines, scanned, found, end)) end = bytes.size();
    TextSlot& chunk = (*slots)[slot];
    chunk.bytes = bytes.substr(next, end - next);
    chunk.last = end == bytes.size();
    next = end;
    return Made::Chunk;
  };
  work.answer = [&](size_t slot, const PoolStop& stop) {
    TextSlot& chunk = (*slots)[slot];
    chunk.output.clear();
    Batch batch;
    batch.start = InputStart::Text;
    AnswerSetUp();
    AnswerChunk(batch, chunk.bytes, chunk.last, chunk.output, stop);
    chunk.status = batch.status;
  };
  work.deliver = [&](size_t slot) {
    TextSlot& chunk = (*slots)[slot];
    if (run.status == 0) run.status = chunk.status;
    return sink(chunk.output);
  };
  work.poll = poll;
  run.stopped = RunPool(work).end == PoolEnd::Stopped;
  return run;
}

namespace {

// ---------------------------------------------------------------------------
// A stream
// ---------------------------------------------------------------------------

struct StreamSlot {
  char* input = nullptr;  // kChunkBytes of the slots' one block
  size_t size = 0;
  // The batch where the chunk starts: a fresh line, or one begun in earlier
  // reads and too long for a chunk (its fields kept as one job keeps them).
  // Had when the slot is first used: a slot unused touches no memory.
  std::unique_ptr<Batch> batch;
  bool last = false;
  bool unreadable = false;
  std::string output;
  int status = 0;
};

// The reader's side: fills a slot with lines, the bytes after the chunk's
// last line carried to the next.
struct StreamReader {
  const BatchStream& stream;
  std::unique_ptr<char[]> carry{new char[kChunkBytes]};
  size_t carried = 0;
  bool filling = false;  // the slot is begun (a Later came between)
  bool ended = false;    // the last chunk is made
  InputStart start = InputStart::NotYetKnown;
  size_t scanned = 0, lines = 0, whole = 0;  // LFs counted in the slot, up to `scanned`; bytes up to the last
  std::string out{};     // the output not yet written
  bool stopped = false;  // a write failed

  // The slot's first `size` bytes as its chunk; the rest carried.
  Made Hand(StreamSlot& slot, size_t size, bool last) {
    // Room for the chunk's answers at once (an answer's field a line is
    // about twice a usual line), so that they are not copied as they grow.
    size_t answers = std::min(2 * size, 2 * kChunkBytes);
    if (slot.output.capacity() < answers) slot.output.reserve(answers);
    carried = slot.size - size;
    std::memcpy(carry.get(), slot.input + size, carried);
    slot.size = size;
    slot.last = last;
    ended = last;
    filling = false;
    return Made::Chunk;
  }

  void Begin(StreamSlot& slot) {
    // Room for a usual chunk's answers, had when the slot is first used; a
    // slot that cannot have it is left unused, the pool going on with fewer.
    if (slot.output.capacity() < kChunkBytes / 4) slot.output.reserve(kChunkBytes / 4);
    // A fresh batch, its fields' bytes left as they are (never read before
    // they are written).
    if (!slot.batch) slot.batch.reset(new Batch);
    ClearLine(slot.batch->line);
    slot.batch->status = 0;
    slot.batch->headSize = 0;
    slot.batch->start = InputStart::Text;
    slot.last = slot.unreadable = false;
    std::memcpy(slot.input, carry.get(), carried);
    slot.size = carried;
    carried = scanned = lines = whole = 0;
    filling = true;
  }

  // What the input starts with, from the first bytes; a UTF-8 mark dropped.
  void LearnStart(StreamSlot& slot, bool atEnd) {
    std::string_view head(slot.input, slot.size);
    start = StartOf(head);
    if (start == InputStart::NotYetKnown && atEnd) start = InputStart::Text;
    if (start == InputStart::Text && head.starts_with(kUtf8Mark)) {
      slot.size -= kUtf8Mark.size();
      std::memmove(slot.input, slot.input + kUtf8Mark.size(), slot.size);
    }
  }

  bool Flush() {
    if (out.empty()) return true;
    bool more = stream.write(out);
    out.clear();
    stopped = stopped || !more;
    return more;
  }

  Made Make(StreamSlot& slot, size_t want, bool mayWait) {
    if (ended || start == InputStart::Utf16) return Made::End;
    if (!filling) Begin(slot);
    for (;;) {
      if (start == InputStart::Text) {
        // Every whole line read goes with the chunk once it has its lines:
        // the bytes carried on to the next slot are a line's at most, not
        // a read's worth copied from slot to slot.
        if (CountLines({slot.input, slot.size}, want, scanned, lines, whole)) {
          return Hand(slot, std::string_view(slot.input, slot.size).rfind('\n') + 1, false);
        }
        if (slot.size == kChunkBytes) {
          if (whole > 0) return Hand(slot, whole, false);
          // A line longer than a chunk: split into its fields as one job
          // splits it, its bytes not kept.
          std::string none;
          BatchBytes(*slot.batch, {slot.input, slot.size}, none, static_cast<size_t>(-1));
          slot.size = scanned = 0;
        }
      }
      if (!mayWait && !stream.ready()) {
        if (whole > 0) return Hand(slot, whole, false);
        return Made::Later;
      }
      // Every answer so far goes out before a read that may wait.
      if (mayWait && !Flush()) return Made::End;
      // Reads of about what the chunk wants (lines of usual length), so that
      // little is left over to carry to the next.
      size_t room = std::min(kChunkBytes - slot.size, std::max<size_t>(4096, want * 16));
      long n;
      do {
        n = stream.read(slot.input + slot.size, room);
      } while (n < 0 && errno == EINTR);
      if (n > 0) {
        slot.size += static_cast<size_t>(n);
        mayWait = false;
        if (start == InputStart::NotYetKnown) LearnStart(slot, false);
        if (start == InputStart::Utf16) return Made::End;
        continue;
      }
      if (start == InputStart::NotYetKnown) LearnStart(slot, true);
      // What one job gives for input that cannot be read: the answers to
      // the whole lines read, then the message.
      slot.unreadable = n < 0;
      return Hand(slot, n < 0 ? whole : slot.size, true);
    }
  }
};

}  // namespace

BatchRun BatchOfStream(unsigned jobs, const BatchStream& stream) {
  BatchRun run;
  std::unique_ptr<std::array<StreamSlot, kPoolSlots>> slots(new std::array<StreamSlot, kPoolSlots>);
  // The input's buffers in one block, had before any thread starts and
  // takes what memory there is for its stack.
  size_t used = PoolSlots(jobs);
  std::unique_ptr<char[]> inputs(new char[used * kChunkBytes]);
  for (size_t i = 0; i < used; ++i) (*slots)[i].input = inputs.get() + i * kChunkBytes;
  StreamReader reader{stream};
  std::string& out = reader.out;
  // The small chunks' answers (a line at a time, as a co-process asks) gather
  // here up to a block: room had once, not grown by copies.
  out.reserve(kBatchBlock + 4096);
  PoolWork work;
  work.jobs = jobs;
  work.make = [&](size_t slot, size_t lines, bool mayWait) { return reader.Make((*slots)[slot], lines, mayWait); };
  work.answer = [&](size_t slot, const PoolStop& stop) {
    StreamSlot& chunk = (*slots)[slot];
    chunk.output.clear();
    AnswerSetUp();
    AnswerChunk(*chunk.batch, {chunk.input, chunk.size}, chunk.last && !chunk.unreadable, chunk.output, stop);
    chunk.status = chunk.batch->status;
  };
  work.deliver = [&](size_t slot) {
    StreamSlot& chunk = (*slots)[slot];
    if (run.status == 0) run.status = chunk.status;
    run.unreadable = chunk.unreadable;
    // A chunk's answers of a page or more, or the last's, go out as they
    // are: gathering them would only copy them into more memory.
    if (out.empty() && (chunk.last || chunk.output.size() >= 4096)) {
      reader.stopped = reader.stopped || !stream.write(chunk.output);
      return !reader.stopped;
    }
    out += chunk.output;
    return out.size() < kBatchBlock || reader.Flush();
  };
  RunPool(work);
  if (reader.start == InputStart::Utf16) {
    run = BatchRun{};
    run.utf16 = true;
    run.status = 2;
    return run;
  }
  reader.Flush();
  run.stopped = reader.stopped;
  return run;
}
