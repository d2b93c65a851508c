// kovrelgateway_ as the host calls it: the function number in com_ picks
// the command, the context record is made once and renamed on every call,
// and the command runs through sci_gateway.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <string>
#include <vector>

#include "expect.hpp"
#include "test_host.hpp"

namespace {

using gwtest::Command;
using gwtest::commands;
using gwtest::HostTest;

// "MyHeapAlloc(<size of the record>,kovrelgateway,25)"; the host's context
// record is exactly one pointer.
std::string record_allocation() {
  return "MyHeapAlloc(" + std::to_string(sizeof(const char *)) + ",kovrelgateway,25)";
}

// Whole strings are compared, so an allocation of another size or from another line is not
// counted.
long count_of(const std::vector<std::string> &calls, const std::string &call) {
  return std::count(calls.begin(), calls.end(), call);
}

class RoadTest : public HostTest, public ::testing::WithParamInterface<Command> {};

TEST_P(RoadTest, FunctionNumberRunsItsCommandUnderItsName) {
  const Command &command = GetParam();
  // A string input makes the command name itself in its message.
  host.inputs[1] = standin::of_type(standin::kString);

  // The result is 0 although the command reports an error; failure shows only in host.errors.
  EXPECT_EQ(dispatch(command.number), 0);

  ASSERT_EQ(host.dispatches.size(), 1u);
  const standin::Dispatch &d = host.dispatches[0];
  EXPECT_EQ(d.name, command.name);
  EXPECT_EQ(d.command, gwtest::command_function(command.symbol));
  // This flag was taken on entry to sci_gateway and compares pointers, not text; the string
  // comparison further down sees the record only after the command has returned.
  EXPECT_TRUE(d.record_names_it) << "the context record must name the command when it runs";
  ASSERT_NE(pvApiCtx, nullptr);
  EXPECT_STREQ(pvApiCtx->name, command.name);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].text,
            command.name + std::string(": Wrong type for input argument #1. Matrix expected.\n"));
}

INSTANTIATE_TEST_SUITE_P(Commands, RoadTest, ::testing::ValuesIn(commands()),
                         kovrel::test::ByName());

class DispatchTest : public HostTest {};

TEST_F(DispatchTest, RecordIsMadeOnFirstDispatchAndRenamedAfter) {
  host.inputs[1] = standin::real_matrix(1, 1, {1.0});
  dispatch(1);
  // Two is a lower bound because the command logs its own host calls after the allocation and the
  // sci_gateway entry.
  ASSERT_GE(host.calls.size(), 2u);
  EXPECT_EQ(host.calls[0], record_allocation());
  EXPECT_EQ(host.calls[1], "sci_gateway(kovrel_fdcs)");
  host_context *const record = pvApiCtx;
  ASSERT_NE(record, nullptr);

  // The sequence covers a change of command, the same command twice running and a return to the
  // first. Function numbers are 1-based, so k = 3 is checked against commands()[2].
  for (int k : {3, 2, 2, 1}) {
    dispatch(k);
    EXPECT_EQ(pvApiCtx, record);
    EXPECT_STREQ(record->name, commands()[k - 1].name);
    EXPECT_TRUE(host.dispatches.back().record_names_it);
  }
  // Five dispatches, one before the loop and four in it, share a single allocation.
  EXPECT_EQ(count_of(host.calls, record_allocation()), 1);
  EXPECT_EQ(host.dispatches.size(), 5u);
}

TEST_F(DispatchTest, RecordTheHostAlreadyHasIsRenamedNotReplaced) {
  host_context own{"earlier"};
  pvApiCtx = &own;
  host.inputs[1] = standin::real_matrix(1, 1, {1.0});

  dispatch(2);

  EXPECT_EQ(pvApiCtx, &own);
  EXPECT_STREQ(own.name, "kovrel_fscs");
  EXPECT_EQ(count_of(host.calls, record_allocation()), 0);
  // The record lives on this test's stack, so the global must let go of it before the function
  // ends. The checks above are all EXPECT, which do not return early, so this line is still
  // reached when one fails.
  pvApiCtx = nullptr;
}

struct CountCase {
  const char *name;
  // The count staged in the host, and the count the command must find.
  int before, after;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of raw
// bytes.
void PrintTo(const CountCase &c, std::ostream *os) { *os << c.name; }

class InputCountTest : public HostTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(InputCountTest, NegativeCountBecomesZeroBeforeTheCommandRuns) {
  host.input_count = GetParam().before;
  host.inputs[1] = standin::real_matrix(1, 1, {1.0});

  dispatch(1);

  ASSERT_EQ(host.dispatches.size(), 1u);
  // This is the count as it stood on entry to sci_gateway. The next check reads the host's own
  // variable, which shows that the clamp wrote through the address and not to a local copy: -1
  // must have become 0 in both.
  EXPECT_EQ(host.dispatches[0].input_count, GetParam().after);
  EXPECT_EQ(host.input_count, GetParam().after);
}

// The clamp asks the host for the count's address at every access, with the
// pvApiCtx of the moment: null on the first dispatch, the record after.
// Reading a count that is not negative takes a second look before writing.
TEST_P(InputCountTest, EveryAccessAsksTheHostWithTheCurrentContext) {
  host.input_count = GetParam().before;
  host.inputs[1] = standin::real_matrix(1, 1, {1.0});
  // A count of -1 takes one read and one write, two lookups; a count of 1 takes two reads and the
  // write, three.
  const std::size_t accesses = GetParam().before < 0 ? 2 : 3;

  for (int round = 0; round < 2; ++round) {
    // The clamp overwrites the host's count, so it is staged again each round. Otherwise -1 would
    // be 0 in the second round and take three lookups instead of two.
    host.input_count = GetParam().before;
    const std::size_t start = host.input_count_contexts.size();
    // Taken before the dispatch, because the first dispatch sets pvApiCtx itself and the clamp
    // runs before that.
    const void *const context = pvApiCtx;
    dispatch(1);
    // Without a new dispatch, back() would be missing or left from the previous round, and the
    // range below could end before it starts.
    ASSERT_EQ(host.dispatches.size(), static_cast<std::size_t>(round + 1));
    const auto &contexts = host.input_count_contexts;
    // The log's length on entry to sci_gateway ends the range, which leaves out lookups the
    // command makes itself.
    const auto until = static_cast<std::ptrdiff_t>(host.dispatches.back().input_count_reads);
    const std::vector<const void *> seen(contexts.begin() + static_cast<std::ptrdiff_t>(start),
                                         contexts.begin() + until);
    EXPECT_EQ(seen, std::vector<const void *>(accesses, context)) << "dispatch " << round + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, InputCountTest,
                         ::testing::Values(CountCase{"Lowest", INT_MIN, 0},
                                           CountCase{"MinusOne", -1, 0},
                                           CountCase{"Zero", 0, 0}, CountCase{"One", 1, 1},
                                           CountCase{"Two", 2, 2}),
                         kovrel::test::ByName());

TEST_F(DispatchTest, NumberOutsideTheTableTouchesNothing) {
  host.inputs[1] = standin::real_matrix(1, 1, {1.0});
  host_context own{"earlier"};
  // 0 and 4 lie just outside the valid numbers 1 to 3; the extremes would expose an index computed
  // without a full range check. Each number is tried without a record and with one, so neither
  // allocation nor renaming goes unnoticed.
  for (std::int32_t k : {0, 4, -1, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(k);
    pvApiCtx = nullptr;
    EXPECT_EQ(dispatch(k), 0);
    EXPECT_EQ(pvApiCtx, nullptr);
    pvApiCtx = &own;
    EXPECT_EQ(dispatch(k), 0);
    EXPECT_STREQ(own.name, "earlier");
  }
  pvApiCtx = nullptr;
  EXPECT_TRUE(host.calls.empty());
  EXPECT_TRUE(host.created.empty());
  EXPECT_TRUE(host.errors.empty());
}

class NoMemoryTest : public HostTest, public ::testing::WithParamInterface<Command> {};

TEST_P(NoMemoryTest, FailedAllocationNamesTheCommandAndDispatchesNothing) {
  const Command &command = GetParam();
  host.inputs[1] = standin::real_matrix(1, 1, {1.0});
  host.heap_exhausted = true;

  EXPECT_EQ(dispatch(command.number), 0);

  // The whole log is compared, so a sci_gateway call after the failed allocation would show up
  // here.
  EXPECT_EQ(host.calls, (std::vector<std::string>{record_allocation(), "Scierror(999)"}));
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0], (standin::Message{999, command.name + std::string(": No more memory.\n")}));
  // The pointer has to stay null, since that is what makes the next dispatch try the allocation
  // again.
  EXPECT_EQ(pvApiCtx, nullptr);

  // Once the host has memory again, the next call makes the record and runs.
  host.heap_exhausted = false;
  dispatch(command.number);
  EXPECT_NE(pvApiCtx, nullptr);
  EXPECT_EQ(host.dispatches.size(), 1u);
  // Position 2 is the first one after the single input, and a matrix there shows the command ran
  // through to its result.
  EXPECT_EQ(host.created.count(2), 1u);
}

INSTANTIATE_TEST_SUITE_P(Commands, NoMemoryTest, ::testing::ValuesIn(commands()),
                         kovrel::test::ByName());

}  // namespace
