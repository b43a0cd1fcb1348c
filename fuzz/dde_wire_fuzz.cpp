// Bytes from any local process of the user, cut into reads of every size: the
// reader yields only messages that decode, encode again to the same message,
// and never holds more than one message's worth beyond what it was given.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/dde/dde_wire.h"

namespace {

bool Same(const dde_wire::Message& a, const dde_wire::Message& b) {
  return a.kind == b.kind && a.name1 == b.name1 && a.name2 == b.name2 && a.result == b.result &&
         a.data == b.data;
}

void CheckRoundTrip(const dde_wire::Message& m) {
  std::vector<char> bytes;
  if (!dde_wire::Encode(m, bytes)) std::abort();
  dde_wire::Reader again;
  std::memcpy(again.Space(bytes.size()), bytes.data(), bytes.size());
  again.Wrote(bytes.size());
  dde_wire::Message back;
  if (again.Next(back) != dde_wire::Reader::Status::Message || !Same(m, back)) std::abort();
  if (again.Partial()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t chunk = data[0] % 97 + 1;
  ++data;
  --size;
  dde_wire::Reader reader;
  for (std::size_t at = 0; at < size; at += chunk) {
    const std::size_t n = std::min(chunk, size - at);
    std::memcpy(reader.Space(n), data + at, n);
    reader.Wrote(n);
    dde_wire::Message m;
    for (;;) {
      auto status = reader.Next(m);
      if (status == dde_wire::Reader::Status::Bad) {
        if (!reader.error()) std::abort();
        return 0;
      }
      if (status == dde_wire::Reader::Status::NeedMore) break;
      if (m.name1.size() > dde_wire::kMaxName || m.name2.size() > dde_wire::kMaxName) std::abort();
      CheckRoundTrip(m);
    }
  }
  return 0;
}
