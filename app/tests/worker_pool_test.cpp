// The ordered worker pool: every chunk delivered once, in order, whatever
// the count of workers and however long each takes; a bounded number held
// while the caller does not take them; the stop reaching every worker; a
// thread that cannot start, a worker without memory and a call that throws.
#include "app/worker_pool.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// A column's worth of work: chunk k is rows [first, first + count), its
// answer their sum of squares, made by more or less work so that workers
// finish out of order.
struct Column {
  size_t rows;
  std::array<size_t, kPoolSlots> first{}, count{};
  std::array<unsigned long long, kPoolSlots> sum{};
  size_t next = 0;
  std::vector<unsigned long long> delivered;  // each chunk's sum, in the order delivered
  std::vector<size_t> deliveredRows;          // and its first row

  explicit Column(size_t r) : rows(r) {}

  PoolWork Work(unsigned jobs) {
    PoolWork work;
    work.jobs = jobs;
    work.make = [this](size_t slot, size_t lines, bool) {
      if (next == rows) return Made::End;
      first[slot] = next;
      count[slot] = std::min(lines, rows - next);
      next += count[slot];
      return Made::Chunk;
    };
    work.answer = [this](size_t slot, const PoolStop&) {
      unsigned long long s = 0;
      for (size_t row = first[slot]; row < first[slot] + count[slot]; ++row) {
        volatile unsigned spin = static_cast<unsigned>((row * 2654435761u) % 512);
        while (spin > 0) spin = spin - 1;
        s += static_cast<unsigned long long>(row) * row;
      }
      sum[slot] = s;
    };
    work.deliver = [this](size_t slot) {
      delivered.push_back(sum[slot]);
      deliveredRows.push_back(first[slot]);
      return true;
    };
    return work;
  }

  // Every row, once, in order.
  void ExpectWhole() const {
    size_t row = 0;
    for (size_t k = 0; k < delivered.size(); ++k) {
      ASSERT_EQ(deliveredRows[k], row) << "chunk " << k;
      size_t end = k + 1 < deliveredRows.size() ? deliveredRows[k + 1] : rows;
      unsigned long long s = 0;
      for (; row < end; ++row) s += static_cast<unsigned long long>(row) * row;
      ASSERT_EQ(delivered[k], s) << "chunk " << k;
    }
    EXPECT_EQ(row, rows);
  }
};

TEST(WorkerPool, EveryChunkOnceInOrder) {
  for (unsigned jobs : {1u, 2u, 3u, 8u, 64u}) {
    for (size_t rows : {size_t{0}, size_t{1}, size_t{255}, size_t{5000}, size_t{200000}}) {
      Column column(rows);
      PoolRun run = RunPool(column.Work(jobs));
      EXPECT_EQ(run.end, PoolEnd::Done);
      EXPECT_LE(run.workers, jobs);
      SCOPED_TRACE(testing::Message() << jobs << " jobs, " << rows << " rows");
      column.ExpectWhole();
    }
  }
}

// Work of one chunk is not worth a thread: the calling thread answers it.
TEST(WorkerPool, OneChunkStartsNoThread) {
  Column column(100);
  EXPECT_EQ(RunPool(column.Work(8)).workers, 0u);
  column.ExpectWhole();
}

// A caller that does not take its answers: the pool makes no more chunks
// than its slots, whatever the count of workers.
TEST(WorkerPool, ACallerThatWaitsHoldsAFixedNumberOfChunks) {
  for (unsigned jobs : {2u, 16u, 1024u}) {
    Column column(1000000);
    PoolWork work = column.Work(jobs);
    std::mutex lock;
    std::condition_variable changed;
    size_t made = 0, answered = 0, mostHeld = 0;
    auto make = work.make;
    work.make = [&](size_t slot, size_t lines, bool mayWait) {
      Made what = make(slot, lines, mayWait);
      std::lock_guard<std::mutex> hold(lock);
      made += what == Made::Chunk;
      return what;
    };
    auto answer = work.answer;
    work.answer = [&](size_t slot, const PoolStop& stop) {
      answer(slot, stop);
      std::lock_guard<std::mutex> hold(lock);
      ++answered;
      changed.notify_all();
    };
    auto deliver = work.deliver;
    work.deliver = [&](size_t slot) {
      std::unique_lock<std::mutex> hold(lock);
      // The first delivery waits until every chunk made is answered: the
      // most the pool holds for a caller that has stopped taking them.
      if (column.delivered.empty()) {
        changed.wait_for(hold, std::chrono::seconds(60), [&] { return answered == made; });
        mostHeld = answered;
      }
      hold.unlock();
      return deliver(slot);
    };
    RunPool(work);
    EXPECT_LE(mostHeld, kPoolSlots) << jobs << " jobs";
    EXPECT_GE(mostHeld, 2u) << jobs << " jobs";  // the workers did go on meanwhile
    column.ExpectWhole();
  }
}

// A thread that cannot start leaves its work to those that did, or to the
// calling thread alone.
TEST(WorkerPool, ThreadsThatCannotStartLeaveTheWorkToTheOthers) {
  for (int starts : {0, 1, 3}) {
    Column column(300000);
    PoolWork work = column.Work(8);
    int tries = 0;
    work.startThread = [&](std::function<void()> run) {
      if (tries++ >= starts) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      return std::thread(std::move(run));
    };
    PoolRun run = RunPool(work);
    EXPECT_EQ(run.end, PoolEnd::Done);
    EXPECT_EQ(run.workers, static_cast<unsigned>(starts));
    EXPECT_EQ(tries, starts + 1);  // no more tries after the first failure
    SCOPED_TRACE(testing::Message() << starts << " threads could start");
    column.ExpectWhole();
  }
}

// A worker that finds no memory gives its chunk back and ends; the calling
// thread answers it, and every other.
TEST(WorkerPool, AWorkerWithoutMemoryGivesItsChunkBack) {
  Column column(300000);
  PoolWork work = column.Work(4);
  auto answer = work.answer;
  std::atomic<int> failed{0};
  std::thread::id caller = std::this_thread::get_id();
  work.answer = [&](size_t slot, const PoolStop& stop) {
    if (std::this_thread::get_id() != caller) {
      ++failed;
      throw std::bad_alloc();
    }
    answer(slot, stop);
  };
  PoolRun run = RunPool(work);
  EXPECT_EQ(run.end, PoolEnd::Done);
  EXPECT_GE(failed.load(), 1);
  EXPECT_LE(failed.load(), static_cast<int>(run.workers));  // each once: a worker that failed has ended
  column.ExpectWhole();
}

// The stop asked for by `poll` reaches every worker, even one in a chunk
// that would never end otherwise.
TEST(WorkerPool, AStopFromPollEndsEveryWorker) {
  for (unsigned jobs : {1u, 4u}) {
    PoolWork work;
    work.jobs = jobs;
    size_t made = 0;
    std::atomic<unsigned> inside{0};
    work.make = [&](size_t, size_t, bool) { return made++ < 100 ? Made::Chunk : Made::End; };
    work.answer = [&](size_t, const PoolStop& stop) {
      ++inside;
      while (!stop.Stopping()) std::this_thread::yield();
    };
    work.deliver = [](size_t) { return true; };
    int polls = 0;
    work.poll = [&] { return ++polls >= 3; };
    work.pollEvery = std::chrono::milliseconds(1);
    PoolRun run = RunPool(work);
    EXPECT_EQ(run.end, PoolEnd::Stopped);
    EXPECT_EQ(polls, 3);
    EXPECT_GE(inside.load(), 1u);
  }
}

TEST(WorkerPool, ASinkThatSaysNoStopsIt) {
  Column column(1000000);
  PoolWork work = column.Work(4);
  auto deliver = work.deliver;
  work.deliver = [&](size_t slot) { return deliver(slot) && column.delivered.size() < 5; };
  EXPECT_EQ(RunPool(work).end, PoolEnd::Stopped);
  EXPECT_EQ(column.delivered.size(), 5u);
}

// What a call throws comes out of RunPool, once every worker has ended.
TEST(WorkerPool, WhatACallThrowsComesOut) {
  for (const char* where : {"make", "answer", "deliver"}) {
    Column column(1000000);
    PoolWork work = column.Work(4);
    std::string in = where;
    auto make = work.make;
    auto answer = work.answer;
    auto deliver = work.deliver;
    if (in == "make") {
      work.make = [&](size_t slot, size_t lines, bool w) {
        if (column.next > 50000) throw std::runtime_error(in);
        return make(slot, lines, w);
      };
    } else if (in == "answer") {
      work.answer = [&](size_t slot, const PoolStop& stop) {
        if (column.first[slot] > 50000) throw std::runtime_error(in);
        answer(slot, stop);
      };
    } else {
      work.deliver = [&](size_t slot) {
        if (column.first[slot] > 50000) throw std::runtime_error(in);
        return deliver(slot);
      };
    }
    try {
      RunPool(work);
      ADD_FAILURE() << where << ": nothing thrown";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), in);
    }
  }
}

}  // namespace
