#include "host_script.hpp"

#include <cstring>

namespace standin {

Host &host() {
  static Host h;
  return h;
}

void reset() { host() = Host{}; }

void *Host::allocate(std::size_t size) {
  const std::size_t n = size / sizeof(std::max_align_t) + 1;
  blocks_.emplace_back(new std::max_align_t[n]);
  void *block = blocks_.back().get();
  std::memset(block, 0xa5, n * sizeof(std::max_align_t));
  return block;
}

namespace {
// "<call> failed": the message of the record that the call returns on failure.
const char *failure_message(Call call) {
  switch (call) {
    case Call::var_address: return "getVarAddressFromPosition failed";
    case Call::var_type: return "getVarType failed";
    case Call::matrix_of_double: return "getMatrixOfDouble failed";
    case Call::create_matrix: return "createMatrixOfDouble failed";
  }
  return "?";
}
}  // namespace

host_error failure_record(Call call) {
  host_error r{};
  // Any code but 0 is a failure: the calls fail with codes of both signs.
  const int index = static_cast<int>(call);
  r.code = index % 2 == 0 ? 900 + index : -(900 + index);
  r.message_count = 1;
  r.messages[0] = const_cast<char *>(failure_message(call));
  return r;
}

}  // namespace standin
