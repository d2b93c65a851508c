// The scripted host behind the stand-ins of the host's libraries
// (api_scilab, core, output_stream). A test stages what the host holds when
// a command runs (the inputs, the counts, a host call to fail) and reads
// back what the plug-in did to it (the calls made, the matrices created, the
// output slots, the messages). One host per process; reset() starts afresh.
#ifndef KOVREL_STANDIN_HOST_SCRIPT_HPP
#define KOVREL_STANDIN_HOST_SCRIPT_HPP

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host.hpp"

namespace standin {

// An input variable as the host stores it.
struct Variable {
  int type = kMatrixOfDouble;
  bool complex = false;
  int rows = 0, cols = 0;
  std::vector<double> values;  // rows x cols, in storage order (column by column)
  // What getMatrixOfDouble hands out: the values followed by NaN guards, so
  // that reading past rows x cols shows in the result.
  std::vector<double> storage;
};

inline Variable real_matrix(int rows, int cols, std::vector<double> values) {
  return Variable{kMatrixOfDouble, false, rows, cols, std::move(values), {}};
}
inline Variable of_type(int type, bool complex = false) {
  return Variable{type, complex, 1, 1, {1.0}, {}};
}

// The host calls that return an error record.
enum class Call { var_address, var_type, matrix_of_double, create_matrix };

// The occurrence-th call (1-based) of `call` fails.
struct Failure {
  Call call;
  int occurrence = 1;
};

struct Matrix {
  int rows, cols;
  std::vector<double> values;
};

// One Scierror.
struct Message {
  int number;
  std::string text;
  bool operator==(const Message &o) const { return number == o.number && text == o.text; }
};

// One sci_gateway call, as the host saw it on entry.
struct Dispatch {
  std::string name;
  host_command_fn command;
  int input_count;
  bool record_names_it;  // pvApiCtx->name pointed at the name given
  std::size_t input_count_reads = 0;  // getNbInputArgument calls before it
};

struct Host {
  // The script.
  std::map<int, Variable> inputs;  // by position
  int input_count = 1;
  int output_count = 1;
  bool lenient_checks = false;  // the count checks accept any count
  std::optional<Failure> failure;
  bool heap_exhausted = false;  // MyHeapAlloc returns null

  // What happened. `calls` lists the host operations in order, except the
  // count getters, e.g. "checkInputArgument(1,1)", "getVarType",
  // "createMatrixOfDouble(2,1,1)", "printError(getVarType failed,0)".
  std::vector<std::string> calls;
  std::map<int, Matrix> created;    // by position
  std::map<int, int> assigned;      // output number -> what its slot holds (-1: not written)
  std::vector<Message> errors;      // Scierror, formatted
  std::vector<Dispatch> dispatches; // sci_gateway
  std::vector<std::string> faults;  // misuse of the host (wrong context, unknown address)
  // The context given to each getNbInputArgument call, in order: every use
  // of the input count must ask the host afresh, with the current pvApiCtx.
  std::vector<const void *> input_count_contexts;

  // Counts a call of `call`; true when it is the one scripted to fail.
  bool fails(Call call) {
    const int n = ++call_counts_[static_cast<int>(call)];
    return failure && failure->call == call && failure->occurrence == n;
  }
  // A block owned by the host, filled with junk.
  void *allocate(std::size_t size);

 private:
  std::map<int, int> call_counts_;
  std::vector<std::unique_ptr<std::max_align_t[]>> blocks_;
};

Host &host();
void reset();

// The record that a fallible call returns when it fails; its one message
// reads "<call> failed", e.g. "getVarType failed".
host_error failure_record(Call call);
inline host_error success_record() { return host_error{}; }

}  // namespace standin

#endif  // KOVREL_STANDIN_HOST_SCRIPT_HPP
