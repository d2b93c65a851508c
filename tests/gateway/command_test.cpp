// The summation commands run directly, as sci_gateway runs them: the
// results for each shape and count of outputs, then every way a call stops.
#include <map>
#include <string>
#include <vector>

#include "expect.hpp"
#include "test_host.hpp"

namespace {

using gwtest::Command;
using gwtest::commands;
using kovrel::test::describe;
using kovrel::test::Out;
using kovrel::test::same_bits;
using standin::Host;

// Six elements on which the three kernels differ from one another, in the
// sum and in the compensation (none of them zero), and on which each kernel
// gives other results for the first five elements or for the elements taken
// row by row: a wrong kernel, count or order shows.
const std::vector<double> kSix = {0.1, -0x1p53, 0x1p53, -0.7, 7.0, 0.1};

// The only value of the 1x1 matrix created at `position`, NaN if there is none.
double created_scalar(const Host &host, int position) {
  auto it = host.created.find(position);
  if (it == host.created.end()) return kovrel::test::kNaN;
  EXPECT_EQ(it->second.rows, 1) << "at position " << position;
  EXPECT_EQ(it->second.cols, 1) << "at position " << position;
  return it->second.values.empty() ? kovrel::test::kNaN : it->second.values[0];
}

std::vector<int> created_positions(const Host &host) {
  std::vector<int> positions;
  for (const auto &entry : host.created) positions.push_back(entry.first);
  return positions;
}

// --- Results -------------------------------------------------------------

struct ResultCase {
  const char *name;
  int rows, cols;
  std::vector<double> values;  // storage order
  int outputs;                 // requested
  int input_count;             // what the host counts (and accepts)
};

const ResultCase kResultCases[] = {
    {"OneOutputCreatesOnlyTheSum", 2, 3, kSix, 1, 1},
    {"TwoOutputsCreateSumAndCompensation", 2, 3, kSix, 2, 1},
    {"RowOfSixSumsLikeTwoByThree", 1, 6, kSix, 2, 1},
    {"ColumnOfSixSumsLikeTwoByThree", 6, 1, kSix, 2, 1},
    {"ZeroRowsGivePositiveZeros", 0, 3, {}, 2, 1},
    {"ZeroColumnsGivePositiveZeros", 3, 0, {}, 2, 1},
    {"OutputsFollowThreeInputs", 1, 2, {0.5, 0x1p-60}, 2, 3},
    // 2^16 x 2^16 has no 32-bit product: it wraps to 0 without undefined
    // behaviour (UBSan checks that build) and nothing is read.
    {"ProductPast32BitsWrapsToZeroAndReadsNothing", 65536, 65536, {}, 2, 1},
};
void PrintTo(const ResultCase &c, std::ostream *os) { *os << c.name; }

class ResultTest : public gwtest::CommandCaseTest<ResultCase> {};

TEST_P(ResultTest, CreatesTheKernelResultsAfterTheInputs) {
  const Command &command = this->command();
  const ResultCase &c = this->the_case();
  host.input_count = c.input_count;
  host.lenient_checks = c.input_count != 1;
  host.output_count = c.outputs;
  host.inputs[1] = standin::real_matrix(c.rows, c.cols, c.values);

  EXPECT_EQ(run(command), 0);

  // The kernel over all elements in storage order; +0, +0 for none.
  const Out want = c.values.empty() ? Out{0.0, 0.0} : kovrel::test::run(command.kernel, c.values);
  const int first = c.input_count + 1;
  std::map<int, int> assigned = {{1, first}};
  std::vector<int> positions = {first};
  if (c.outputs == 2) {
    assigned[2] = first + 1;
    positions.push_back(first + 1);
  }
  EXPECT_EQ(created_positions(host), positions);
  EXPECT_EQ(host.assigned, assigned);
  // Placing an output and naming it in its slot each ask the host for the
  // input count afresh, with the current context.
  EXPECT_EQ(host.input_count_contexts,
            std::vector<const void *>(2 * static_cast<std::size_t>(c.outputs), pvApiCtx));
  const double s = created_scalar(host, first);
  EXPECT_TRUE(same_bits(s, want.s)) << "sum " << describe(s) << ", want " << describe(want.s);
  if (c.outputs == 2) {
    const double e = created_scalar(host, first + 1);
    EXPECT_TRUE(same_bits(e, want.e))
        << "compensation " << describe(e) << ", want " << describe(want.e);
  }
  EXPECT_TRUE(host.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Commands, ResultTest,
                         ::testing::Combine(::testing::ValuesIn(commands()),
                                            ::testing::ValuesIn(kResultCases)),
                         gwtest::CommandAndCase());

// (1, 2^100, 1, -2^100): the ones survive the huge cancelling terms only
// in the doubly compensated sum.
struct KnownSum {
  const char *name;
  double sum;
};
void PrintTo(const KnownSum &c, std::ostream *os) { *os << c.name; }

class KnownSumTest : public gwtest::HostTest, public ::testing::WithParamInterface<KnownSum> {};

TEST_P(KnownSumTest, OnesBetweenHugeCancellingTerms) {
  const Command *command = nullptr;
  for (const Command &c : commands())
    if (std::string(c.name) == GetParam().name) command = &c;
  ASSERT_NE(command, nullptr);
  host.inputs[1] = standin::real_matrix(1, 4, {1.0, 0x1p100, 1.0, -0x1p100});

  EXPECT_EQ(run(*command), 0);
  const double s = created_scalar(host, 2);
  EXPECT_TRUE(same_bits(s, GetParam().sum)) << describe(s);
}

INSTANTIATE_TEST_SUITE_P(Commands, KnownSumTest,
                         ::testing::Values(KnownSum{"kovrel_fdcs", 2.0},
                                           KnownSum{"kovrel_fscs", 0.0},
                                           KnownSum{"kovrel_fcompsum", 0.0}),
                         kovrel::test::ByName());

// --- Calls that stop -----------------------------------------------------

// What the host records of a successful [s, e] = kovrel_xxx(x).
const std::vector<std::string> kRoad = {
    "checkInputArgument(1,1)",  "checkOutputArgument(1,2)",   "getVarAddressFromPosition(1)",
    "getVarType",               "isVarComplex",               "getMatrixOfDouble",
    "createMatrixOfDouble(2,1,1)", "assignOutputVariable(1)", "createMatrixOfDouble(3,1,1)",
    "assignOutputVariable(2)"};

const char *const kWrongType = ": Wrong type for input argument #1. Matrix expected.\n";
const char *const kWrongContent = ": Wrong content for input argument #1. Real matrix expected.\n";

struct StopCase {
  const char *name;
  void (*stage)(Host &);       // on top of a 2x3 real input and two outputs
  std::size_t road_walked;     // how many calls of kRoad are made
  const char *report;          // the call that follows them, if any
  const char *message;         // Scierror's text after the command's name, if any
  std::map<int, int> assigned; // outputs left assigned
};

void fail(Host &h, standin::Call call, int occurrence = 1) {
  h.failure = standin::Failure{call, occurrence};
}

const StopCase kStopCases[] = {
    {"NoInputIsLeftToTheHostCheck", [](Host &h) { h.input_count = 0; }, 1, nullptr, nullptr, {}},
    {"TwoInputsAreLeftToTheHostCheck",
     [](Host &h) {
       h.input_count = 2;
       h.inputs[2] = standin::real_matrix(1, 1, {1.0});
     },
     1, nullptr, nullptr, {}},
    {"ThreeOutputsAreLeftToTheHostCheck", [](Host &h) { h.output_count = 3; }, 2, nullptr,
     nullptr, {}},
    {"StringGetsTheTypeMessage", [](Host &h) { h.inputs[1] = standin::of_type(standin::kString); },
     4, "Scierror(999)", kWrongType, {}},
    {"BooleanGetsTheTypeMessage",
     [](Host &h) { h.inputs[1] = standin::of_type(standin::kBoolean); }, 4, "Scierror(999)",
     kWrongType, {}},
    {"ComplexPolynomialGetsTheTypeMessageNotTheContentOne",
     [](Host &h) { h.inputs[1] = standin::of_type(standin::kPolynomial, true); }, 4,
     "Scierror(999)", kWrongType, {}},
    {"ComplexMatrixGetsTheContentMessage",
     [](Host &h) { h.inputs[1] = standin::of_type(standin::kMatrixOfDouble, true); }, 5,
     "Scierror(999)", kWrongContent, {}},
    {"FailedAddressIsPrinted", [](Host &h) { fail(h, standin::Call::var_address); }, 3,
     "printError(getVarAddressFromPosition failed,0)", nullptr, {}},
    {"FailedTypeIsPrinted", [](Host &h) { fail(h, standin::Call::var_type); }, 4,
     "printError(getVarType failed,0)", nullptr, {}},
    {"FailedMatrixIsPrinted", [](Host &h) { fail(h, standin::Call::matrix_of_double); }, 6,
     "printError(getMatrixOfDouble failed,0)", nullptr, {}},
    {"FailedSumCreationIsPrintedAndCreatesNothing",
     [](Host &h) { fail(h, standin::Call::create_matrix); }, 7,
     "printError(createMatrixOfDouble failed,0)", nullptr, {}},
    {"FailedCompensationCreationKeepsTheSum",
     [](Host &h) { fail(h, standin::Call::create_matrix, 2); }, 9,
     "printError(createMatrixOfDouble failed,0)", nullptr, {{1, 2}}},
    // A host whose output check accepts a request of no outputs: the kernel
    // runs, but with a count of 0 there is nothing to create or assign.
    {"ZeroOutputsTheHostAcceptsCreateAndAssignNothing",
     [](Host &h) {
       h.lenient_checks = true;
       h.output_count = 0;
     },
     6, nullptr, nullptr, {}},
};
void PrintTo(const StopCase &c, std::ostream *os) { *os << c.name; }

class StopTest : public gwtest::CommandCaseTest<StopCase> {};

TEST_P(StopTest, StopsAtTheFirstFailureAndReportsIt) {
  const Command &command = this->command();
  const StopCase &c = this->the_case();
  host.output_count = 2;
  host.inputs[1] = standin::real_matrix(2, 3, kSix);
  c.stage(host);

  EXPECT_EQ(run(command), 0);

  std::vector<std::string> calls(kRoad.begin(), kRoad.begin() + c.road_walked);
  if (c.report != nullptr) calls.push_back(c.report);
  EXPECT_EQ(host.calls, calls);
  std::vector<standin::Message> errors;
  if (c.message != nullptr) errors.push_back({999, command.name + std::string(c.message)});
  EXPECT_EQ(host.errors, errors);
  EXPECT_EQ(host.assigned, c.assigned);
  std::vector<int> positions;
  for (const auto &entry : c.assigned) positions.push_back(entry.second);
  EXPECT_EQ(created_positions(host), positions);
  if (!c.assigned.empty()) {
    const double s = created_scalar(host, 2);
    const double want = kovrel::test::run(command.kernel, kSix).s;
    EXPECT_TRUE(same_bits(s, want)) << describe(s);
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, StopTest,
                         ::testing::Combine(::testing::ValuesIn(commands()),
                                            ::testing::ValuesIn(kStopCases)),
                         gwtest::CommandAndCase());

}  // namespace
