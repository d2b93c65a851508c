// The exact sum on several threads: the bits of kovrel_exactsum for every
// thread count, every cut into blocks and every thread that fails to start;
// how many threads a call takes, KOVREL_THREADS among it.
//
// The public calls run on arrays long enough to be cut (2^21 elements and
// more, each block at least 2^18); the blocks themselves, with short arrays, empty blocks
// and starters that fail, through the library's own header (its sources
// built once more for this test, against the library).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/expect.hpp"
#include "../support/guarded.hpp"
#include "../support/samples.hpp"

#include "threads/threads.hpp"

namespace kovrel {
namespace test {
namespace {

namespace th = kovrel::threads;

// Long enough to be cut, into 8 blocks of 2^18 elements, and not a
// multiple of any count, so that the blocks differ in length.
constexpr std::size_t kLong = 8 * 262144 + 4099;

struct Data {
  std::string name;
  std::vector<double> x;
};

// Uniform in (-1, 1); spread over the whole exponent range (partial sums far
// beyond the largest double); halves that cancel to one subnormal (every
// block's own sum overflows, the whole does not); an infinity in the last
// block only; infinities of both signs in different blocks; one NaN in one
// middle block; negative zeros (a +0 result); x and -x (an exact zero).
std::vector<Data> long_data() {
  Rng r(seed_from_env(), "threads/long");
  std::vector<Data> sets;
  const auto fill = [&](const char *name, auto element) {
    Data d{name, {}};
    d.x.reserve(kLong);
    for (std::size_t i = 0; i < kLong; ++i) d.x.push_back(element(i));
    sets.push_back(std::move(d));
    return &sets.back().x;
  };
  fill("uniform", [&](std::size_t) {
    return (r.sign() ? -1.0 : 1.0) * static_cast<double>(r.next() >> 11) * 0x1p-53;
  });
  const auto spread = [&](std::size_t) { return r.with_exponent(r.in(-1080, 1023)); };
  fill("spread", spread);
  std::vector<double> *v = fill("halves_cancel_to_a_subnormal",
                                [](std::size_t i) { return i < kLong / 2 ? kMax : -kMax; });
  v->back() = kMinSub;  // kLong is odd: the last element is left over
  fill("inf_in_the_last_block", spread)->at(kLong - 7) = kInf;
  v = fill("inf_and_minus_inf_in_other_blocks", spread);
  v->at(3) = kInf;
  v->at(kLong - 3) = -kInf;
  fill("nan_in_a_middle_block", spread)->at(kLong / 2 + 11) = from_bits(0x7ff8000000c0ffeeu);
  fill("negative_zeros", [](std::size_t) { return -0.0; });
  v = fill("x_and_minus_x", spread);
  for (std::size_t i = 0; i + 1 < kLong; i += 2) (*v)[i + 1] = -(*v)[i];
  v->back() = -0.0;
  return sets;
}

const int kCounts[] = {1, 2, 3, 8, 0 /* the default */, 1000 /* taken as 64 */};

Out threaded_sum(const std::vector<double> &x, int threads) {
  Out o{kNaN, kNaN};
  kovrel_exactsum_threads(x.data(), static_cast<std::int32_t>(x.size()), threads, &o.s, &o.e);
  return o;
}

// Part of the array added first on the caller's thread, the rest threaded
// into the same accumulator.
Out threaded_add(const std::vector<double> &x, int threads) {
  kovrel_exact acc;
  kovrel_exact_init(&acc);
  kovrel_exact_add(&acc, x.data(), 1000);
  kovrel_exact_add_threads(&acc, x.data() + 1000, static_cast<std::int32_t>(x.size()) - 1000, threads);
  Out o{kNaN, kNaN};
  kovrel_exact_round(&acc, &o.s, &o.e);
  return o;
}

TEST(ThreadedExactsum, GivesTheOneThreadBitsForEveryCount) {
  for (const Data &d : long_data()) {
    const Out want = run(&kovrel_exactsum, d.x);
    for (int t : kCounts) {
      EXPECT_SAME_OUT(threaded_sum(d.x, t), want) << d.name << ", threads " << t;
      EXPECT_SAME_OUT(threaded_add(d.x, t), want) << d.name << ", accumulator, threads " << t;
    }
  }
}

// Block ends exactly at the array's end: nothing read beyond it, nothing
// written (the array is read-only, a trap page after it).
TEST(ThreadedExactsum, ReadsOnlyTheArray) {
  const std::vector<double> x = long_data()[1].x;
  GuardedDoubles g(x.size());
  double *p = g.end() - x.size();
  std::copy(x.begin(), x.end(), p);
  g.set_writable(false);
  const Out want = run(&kovrel_exactsum, x);
  for (int t : {2, 3, 8}) {
    Out o{kNaN, kNaN};
    kovrel_exactsum_threads(p, static_cast<std::int32_t>(x.size()), t, &o.s, &o.e);
    EXPECT_SAME_OUT(o, want) << "threads " << t;
  }
}

// Short arrays cut into as many blocks as asked, empty ones among them when
// there are more blocks than elements.
TEST(ThreadBlocks, MoreBlocksThanElementsGiveTheOneThreadBits) {
  Rng r(seed_from_env(), "threads/short");
  const std::vector<double> &sp = special_values();
  for (int n = 0; n <= 12; ++n)
    for (int rep = 0; rep < 20; ++rep) {
      std::vector<double> x;
      for (int i = 0; i < n; ++i)
        x.push_back(r.chance(10) ? sp[r.below(sp.size())] : r.with_exponent(r.in(-1080, 1023)));
      const Out want = run(&kovrel_exactsum, x);
      for (int count : {1, 2, 3, 8, th::kMost}) {
        kovrel_exact acc;
        kovrel_exact_init(&acc);
        th::add_blocks(&acc, x.data(), n, count, &th::start_thread);
        Out o{kNaN, kNaN};
        kovrel_exact_round(&acc, &o.s, &o.e);
        EXPECT_SAME_OUT(o, want) << "n = " << n << ", blocks " << count << ", x = " << describe(x);
      }
    }
}

// Starters that fail: never start, start every other thread, start only the
// first. The caller sums what was not started; every start is tried once.
int g_tries = 0;
bool never(th::Handle *, th::Block *) {
  ++g_tries;
  return false;
}
bool every_other(th::Handle *h, th::Block *b) {
  return ++g_tries % 2 == 0 && th::start_thread(h, b);
}
bool first_only(th::Handle *h, th::Block *b) { return ++g_tries == 1 && th::start_thread(h, b); }

TEST(ThreadBlocks, BlocksWhoseThreadDidNotStartAreSummedByTheCaller) {
  const std::vector<Data> sets = long_data();
  const struct {
    const char *name;
    th::Starter start;
  } starters[] = {{"never", &never}, {"every_other", &every_other}, {"first_only", &first_only}};
  for (const Data &d : {sets[1], sets[3], sets[4]}) {
    const Out want = run(&kovrel_exactsum, d.x);
    for (const auto &s : starters)
      for (int count : {2, 5, 8}) {
        g_tries = 0;
        kovrel_exact acc;
        kovrel_exact_init(&acc);
        th::add_blocks(&acc, d.x.data(), static_cast<std::int32_t>(d.x.size()), count, s.start);
        Out o{kNaN, kNaN};
        kovrel_exact_round(&acc, &o.s, &o.e);
        EXPECT_SAME_OUT(o, want) << d.name << ", " << s.name << ", blocks " << count;
        EXPECT_EQ(g_tries, count - 1) << s.name << ", blocks " << count;
      }
  }
}

// KOVREL_THREADS set for one test and put back after.
class Environment : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *v = std::getenv("KOVREL_THREADS");
    had_ = v != nullptr;
    if (had_) saved_ = v;
  }
  void TearDown() override {
    if (had_) {
      set(saved_.c_str());
    } else {
      set(nullptr);
    }
  }
  static void set(const char *v) {
#if defined(_WIN32)
    _putenv_s("KOVREL_THREADS", v ? v : "");
#else
    if (v) {
      setenv("KOVREL_THREADS", v, 1);
    } else {
      unsetenv("KOVREL_THREADS");
    }
#endif
  }

 private:
  bool had_ = false;
  std::string saved_;
};

TEST(ThreadCount, ParsesKovrelThreadsAsAPositiveDecimal) {
  const struct {
    const char *text;
    int want;
  } cases[] = {
      {"1", 1},        {"4", 4},       {"64", 64},    {"65", 64},  {"99999999999999999999999", 64},
      {" 3", 3},       {"+3", 3},      {"0", 0},      {"-2", 0},   {"-99999999999999999999999", 0},
      {"", 0},         {"four", 0},    {"4x", 0},     {"4 ", 0},   {"0x10", 0},
      {"1e3", 0},      {"3.5", 0},
  };
  for (const auto &c : cases) EXPECT_EQ(th::parse_thread_count(c.text), c.want) << '"' << c.text << '"';
  EXPECT_EQ(th::parse_thread_count(nullptr), 0);
}

TEST_F(Environment, DefaultCountIsKovrelThreadsElseTheCoresUpToTwelve) {
  set(nullptr);
  const int cores = th::default_thread_count();
  EXPECT_GE(cores, 1);
  EXPECT_LE(cores, 12);
  for (const char *junk : {"", "0", "-1", "many", "2x"}) {
    set(junk);
    EXPECT_EQ(th::default_thread_count(), cores) << '"' << junk << '"';
  }
  set("3");
  EXPECT_EQ(th::default_thread_count(), 3);
  EXPECT_EQ(th::thread_count(1000000, 0, 1000), 3);
  EXPECT_EQ(th::thread_count(1000000, -5, 1000), 3);
  EXPECT_EQ(th::thread_count(1000000, 2, 1000), 2) << "an asked count wins over the environment";
  EXPECT_EQ(th::thread_count(7999, 0, 1000), 1) << "short arrays stay on the caller's thread";
  set("1");
  EXPECT_EQ(th::thread_count(1000000, 0, 1000), 1);
  set("40");
  EXPECT_EQ(th::thread_count(1000000, 0, 1000), 40) << "the environment may pass the cores' cap";
}

TEST(ThreadCount, EveryBlockHasAtLeastTheMinimum) {
  const struct {
    std::int32_t n;
    int threads;
    std::int32_t min_block;
    int want;
  } cases[] = {
      {0, 8, 1, 1},           {-5, 8, 1, 1},          {7, 8, 1, 1},           {8, 8, 1, 8},
      {799, 8, 100, 1},       {800, 8, 100, 8},       {800, 2, 100, 2},       {800, 12, 100, 8},
      {1199, 12, 100, 11},    {1000000, 8, 100, 8},   {1000000, 1, 100, 1},   {1000000, 65, 1, 64},
      {1000000, 1 << 30, 1, 64}, {2097151, 8, 262144, 1}, {2097152, 12, 262144, 8},
      {INT32_MAX, 3, 262144, 3},
  };
  for (const auto &c : cases)
    EXPECT_EQ(th::thread_count(c.n, c.threads, c.min_block), c.want)
        << "n = " << c.n << ", threads " << c.threads << ", min block " << c.min_block;
}

}  // namespace
}  // namespace test
}  // namespace kovrel
