// Stand-in of the host's api_scilab library: pvApiCtx and the argument and
// result API, backed by the scripted host.
#include <cmath>
#include <string>

#include "host.hpp"
#include "host_script.hpp"

using standin::Call;
using standin::host;

// Null until the plug-in or a test sets it; the context checks below compare against its value at
// the moment of each call.
host_context *pvApiCtx = nullptr;

namespace {

void log(std::string call) { host().calls.push_back(std::move(call)); }

// The plug-in must hand over the current pvApiCtx.
void expect_context(void *ctx, const char *operation) {
  // A mismatch is recorded and the call carries on, so a test can read the fault from
  // host().faults along with everything else that happened.
  if (ctx != pvApiCtx) host().faults.push_back(std::string(operation) + ": context is not pvApiCtx");
}

// An address given to the plug-in is that of a variable's type field, so looking one up means
// comparing pointers over all inputs. Map entries do not move when others are added, which keeps
// these addresses valid while the entry exists.
standin::Variable *variable_at(int *address, const char *operation) {
  for (auto &entry : host().inputs)
    if (&entry.second.type == address) return &entry.second;
  host().faults.push_back(std::string(operation) + ": not an address the host gave out");
  return nullptr;
}

bool in_range(int count, int min, int max) {
  // Both bounds are inclusive: with 1 and 1, only a count of 1 passes unless the script is
  // lenient.
  return host().lenient_checks || (min <= count && count <= max);
}

// A failure of the host's own, e.g. no variable where one was asked for.
host_error refusal(const char *why) {
  // The record keeps the pointer and not a copy, so the text must outlive it; the callers here
  // pass string literals.
  host_error r{};
  r.code = 1;
  r.message_count = 1;
  r.messages[0] = const_cast<char *>(why);
  return r;
}

}  // namespace

extern "C" {

// Answers whatever context it is given, as the host's does.
int *getNbInputArgument(void *ctx) {
  // The context is recorded and not checked because a lookup with a null context is legitimate
  // before the record exists. The address returned is that of the live count, so a write through
  // it changes what checkInputArgument later tests.
  host().input_count_contexts.push_back(ctx);
  return &host().input_count;
}

int *getNbOutputArgument(void *ctx) {
  expect_context(ctx, "getNbOutputArgument");
  return &host().output_count;
}

int checkInputArgument(void *ctx, int min, int max) {
  expect_context(ctx, "checkInputArgument");
  log("checkInputArgument(" + std::to_string(min) + "," + std::to_string(max) + ")");
  return in_range(host().input_count, min, max);
}

int checkOutputArgument(void *ctx, int min, int max) {
  expect_context(ctx, "checkOutputArgument");
  log("checkOutputArgument(" + std::to_string(min) + "," + std::to_string(max) + ")");
  return in_range(host().output_count, min, max);
}

host_error getVarAddressFromPosition(void *ctx, int position, int **address) {
  expect_context(ctx, "getVarAddressFromPosition");
  log("getVarAddressFromPosition(" + std::to_string(position) + ")");
  // fails() also counts the call, so it runs once per call and before any lookup. With a failure
  // scripted for occurrence 2, the first call goes through and the second returns the failure
  // record, leaving the output argument untouched.
  if (host().fails(Call::var_address)) return standin::failure_record(Call::var_address);
  auto it = host().inputs.find(position);
  if (it == host().inputs.end()) return refusal("no variable at that position");
  *address = &it->second.type;
  return standin::success_record();
}

host_error getVarType(void *ctx, int *address, int *type) {
  expect_context(ctx, "getVarType");
  log("getVarType");
  if (host().fails(Call::var_type)) return standin::failure_record(Call::var_type);
  const standin::Variable *v = variable_at(address, "getVarType");
  if (v == nullptr) return refusal("bad address");
  *type = v->type;
  return standin::success_record();
}

int isVarComplex(void *ctx, int *address) {
  expect_context(ctx, "isVarComplex");
  log("isVarComplex");
  const standin::Variable *v = variable_at(address, "isVarComplex");
  // There is no error record to return here, so an unknown address answers 0 and leaves only the
  // fault.
  return v != nullptr && v->complex ? 1 : 0;
}

host_error getMatrixOfDouble(void *ctx, int *address, int *rows, int *cols,
                                    double **values) {
  expect_context(ctx, "getMatrixOfDouble");
  log("getMatrixOfDouble");
  if (host().fails(Call::matrix_of_double)) return standin::failure_record(Call::matrix_of_double);
  standin::Variable *v = variable_at(address, "getMatrixOfDouble");
  if (v == nullptr) return refusal("bad address");
  // Only the type code is tested; a complex matrix is not refused.
  if (v->type != standin::kMatrixOfDouble) return refusal("not a matrix of doubles");
  // The copy is rebuilt on every call, so a pointer from an earlier call for the same variable may
  // no longer be valid. Values 1 and 2 become 1, 2 and four NaNs, and a sum that runs past the
  // second element turns into NaN.
  v->storage = v->values;
  v->storage.insert(v->storage.end(), 4, std::nan(""));
  *rows = v->rows;
  *cols = v->cols;
  *values = v->storage.data();
  return standin::success_record();
}

host_error createMatrixOfDouble(void *ctx, int position, int rows, int cols,
                                       const double *values) {
  expect_context(ctx, "createMatrixOfDouble");
  log("createMatrixOfDouble(" + std::to_string(position) + "," + std::to_string(rows) + "," +
      std::to_string(cols) + ")");
  if (host().fails(Call::create_matrix)) return standin::failure_record(Call::create_matrix);
  // A 2 by 3 matrix copies 6 values; if either dimension is zero or negative, none are read.
  const int n = rows > 0 && cols > 0 ? rows * cols : 0;
  // The values are copied, so the caller's buffer is not needed afterwards. A second matrix at the
  // same position replaces the first.
  host().created[position] = standin::Matrix{rows, cols, std::vector<double>(values, values + n)};
  return standin::success_record();
}

int *assignOutputVariable(void *ctx, int output) {
  expect_context(ctx, "assignOutputVariable");
  log("assignOutputVariable(" + std::to_string(output) + ")");
  // emplace leaves an existing entry alone, so asking again for the same output returns the same
  // slot with whatever was written to it.
  return &host().assigned.emplace(output, -1).first->second;
}

int printError(host_error *error, int flag) {
  // The tests run in this order so that a null record is never dereferenced and messages[0] is
  // read only when the count says it is there. A success record has code 0 and is logged as "not a
  // failure".
  const bool failed = error != nullptr && error->code != 0 && error->message_count >= 1;
  log(std::string("printError(") + (failed ? error->messages[0] : "not a failure") + "," +
      std::to_string(flag) + ")");
  return 0;
}

}  // extern "C"
