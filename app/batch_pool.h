// The batch on the worker pool: the same bytes, order and status as one
// job gives, answered by many. Two kinds of input: a whole text in memory
// (the Python module's batch), and a stream read through the caller's own
// calls (standard input, or any other source), written through a sink.
// Neither touches standard input or output, the terminal or a hook.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

struct BatchRun {
  int status = 0;           // of the first line that failed, as the batch's exit code
  bool utf16 = false;       // the input starts as UTF-16: refused whole, nothing answered
  bool unreadable = false;  // the stream could not be read further (its errno is read's)
  bool stopped = false;     // the sink or `poll` stopped it
};

// Output goes to a stream's sink in blocks of about this size.
constexpr size_t kBatchBlock = 64 * 1024;

// The whole input at once, held in memory (it must stay as it is until the
// call returns), on up to `jobs` workers: its output handed to `sink` in
// order, a chunk's lines at a time, exactly as BatchOfText gives it; nothing
// else of it is kept, so the caller may gather the output into the one
// buffer it returns. `sink` returning false, or `poll` (called about every
// 100 ms on the calling thread) returning true, stops it within a line of
// each worker. Throws std::bad_alloc, or what `sink` or `poll` throws, once
// every worker has ended.
BatchRun BatchOfTextJobs(std::string_view bytes, unsigned jobs, const std::function<bool(std::string_view)>& sink,
                         const std::function<bool()>& poll = {});

// A stream of input as the batch reads it.
struct BatchStream {
  // As read(): up to `size` bytes into `buffer`; 0 at the input's end; -1
  // with errno set on a failure (EINTR is read again).
  std::function<long(char* buffer, size_t size)> read;
  // Whether a read would not wait: while none would, the answers so far go
  // out first (a co-process waits for them).
  std::function<bool()> ready;
  // The output, in order, in blocks of about kBatchBlock; false stops it.
  std::function<bool(std::string_view bytes)> write;
};

// The batch of a stream on up to `jobs` workers: the bytes, the order and
// the status of one job. Memory stays bounded whatever the input: at most
// kPoolSlots chunks of at most kChunkBytes and their answers. Throws
// std::bad_alloc where a chunk's buffer cannot be had, after every worker
// has ended.
BatchRun BatchOfStream(unsigned jobs, const BatchStream& stream);
